/*
 * Builds the bytes of one test's record piece by piece: labels and text values each go through
 * EncodeCp1251 before they are joined, so the finished string must not be encoded again.
 */
#include "ResultRecord.h"

#include "text/Cp1251.h"

namespace resultlog {

namespace {

using session::SessionValue;

// A text as held; a number as its sign place (a space when not negative), digits, a space.
std::string Render(const SessionValue& value) {
  switch (value.kind()) {
    case SessionValue::Kind::Empty:
      return {};
    case SessionValue::Kind::Text:
      return text::EncodeCp1251(value.AsText());
    case SessionValue::Kind::Integer:
    case SessionValue::Kind::Double:
      break;
  }
  const std::string digits = value.ToText();
  // 7 becomes " 7 " and -7 becomes "-7 ", so the digits start in the same column either way.
  return (digits.starts_with('-') ? "" : " ") + digits + " ";
}

std::string Fixed(std::string_view utf8) {
  return text::EncodeCp1251(utf8);
}

}  // namespace

std::string BuildRecord(const session::ResultFigures& f) {
  const std::string end = "\r\n";
  std::string record;
  record += Fixed("фамилия  ") + Render(f.Surname) + "  " + Fixed(" Имя ") + Render(f.FirstName) +
            "  " + "klass=" + Render(f.Klass) + Fixed("вариант= ") + Render(f.VariantNo) + end;
  // The label ends without a space because a number brings its own: a count of 7 gives "правильных
  // 7 " before the line end.
  record += Fixed("правильных") + Render(f.CorrectCount) + end;
  record += Fixed("неправильных") + Render(f.IncorrectCount) + end;
  record += Fixed("всего вопросов") + Render(f.AnsweredCount) + end;
  record += Fixed("Оценка") + Render(f.Grade) + end;
  return record;
}

}  // namespace resultlog
