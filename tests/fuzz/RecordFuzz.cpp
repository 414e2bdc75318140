// Feeds arbitrary bytes as the pupil's three texts into the record builder and checks that the
// result is always five CR LF lines of Windows-1251 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "record/Record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t a = input.find('\x1f');
  const std::size_t b = a == std::string::npos ? a : input.find('\x1f', a + 1);
  session::ResultFigures f;
  f.Surname = session::SessionValue::Text(input.substr(0, a));
  f.FirstName =
      session::SessionValue::Text(a == std::string::npos ? "" : input.substr(a + 1, b - a - 1));
  f.Klass = session::SessionValue::Text(b == std::string::npos ? "" : input.substr(b + 1));
  f.VariantNo = session::SessionValue::Double(size % 4 + 1);
  f.CorrectCount = session::SessionValue::Integer(static_cast<std::int16_t>(size % 6));
  f.IncorrectCount = session::SessionValue::Integer(static_cast<std::int16_t>(5 - size % 6));
  f.AnsweredCount = session::SessionValue::Integer(5);
  f.Grade = f.CorrectCount;

  const std::string record = record::BuildRecord(f);
  int lineEnds = 0;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const auto byte = static_cast<unsigned char>(record[i]);
    if (byte == '\r') {
      if (i + 1 >= record.size() || record[i + 1] != '\n') {
        std::abort();  // a CR that does not end a line
      }
      ++lineEnds;
      ++i;
      continue;
    }
    if (byte == '\n' || byte < 0x20 || byte == 0x7F || byte == 0x98) {
      std::abort();  // a control byte, or the one byte Windows-1251 leaves undefined
    }
  }
  if (lineEnds != 5 || record.size() < 2 || record.compare(record.size() - 2, 2, "\r\n") != 0) {
    std::abort();
  }
  return 0;
}
