#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <vector>

// Command-line arguments that give Qt's offscreen platform one screen of `width` x `height`
// device pixels, through a configuration file of this process's own in the working folder (a
// relative path, as a Windows drive letter's colon would end the platform's options). The file
// goes with this object, once the application has read it.
class OffscreenScreen {
 public:
  OffscreenScreen(int argc, char** argv, int width, int height)
      : args_(argv, argv + argc),
        file_(QStringLiteral("mathtest-screen-%1.json").arg(QCoreApplication::applicationPid())) {
    QFile config(file_);
    if (config.open(QIODevice::WriteOnly)) {
      config.write(QStringLiteral("{\"screens\":[{\"name\":\"s\",\"x\":0,\"y\":0,\"width\":%1,"
                                  "\"height\":%2,\"logicalDpi\":96,\"logicalBaseDpi\":96,"
                                  "\"dpr\":1}]}")
                       .arg(width)
                       .arg(height)
                       .toLatin1());
      config.close();
      platform_ = "offscreen:configfile=" + file_.toUtf8();
      args_.push_back(flag_);
      args_.push_back(platform_.data());
    }
    count_ = static_cast<int>(args_.size());
  }
  ~OffscreenScreen() { QFile::remove(file_); }
  OffscreenScreen(const OffscreenScreen&) = delete;
  OffscreenScreen& operator=(const OffscreenScreen&) = delete;

  int& argc() { return count_; }
  char** argv() { return args_.data(); }

 private:
  std::vector<char*> args_;
  QString file_;
  QByteArray platform_;
  char flag_[10] = "-platform";
  int count_ = 0;
};
