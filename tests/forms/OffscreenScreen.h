#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

// Command-line arguments that give Qt's offscreen platform one screen of `width` x `height`
// device pixels, through a configuration file written in the working folder (a relative path,
// as a Windows drive letter's colon would end the platform's options).
inline std::vector<char*> WithOffscreenScreen(int argc, char** argv, int width, int height) {
  static QByteArray platform;
  static char flag[] = "-platform";
  std::vector<char*> args(argv, argv + argc);
  QFile config(QStringLiteral("mathtest-screen-%1x%2.json").arg(width).arg(height));
  if (config.open(QIODevice::WriteOnly)) {
    config.write(QStringLiteral("{\"screens\":[{\"name\":\"s\",\"x\":0,\"y\":0,\"width\":%1,"
                                "\"height\":%2,\"logicalDpi\":96,\"logicalBaseDpi\":96,"
                                "\"dpr\":1}]}")
                     .arg(width)
                     .arg(height)
                     .toLatin1());
    config.close();
    platform = "offscreen:configfile=" + config.fileName().toUtf8();
    args.push_back(flag);
    args.push_back(platform.data());
  }
  return args;
}
