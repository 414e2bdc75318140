/*
 * Joins a finished test's figures and the fixed texts into one record, encoding each text to
 * Windows-1251 as it is added.
 */
#include "Record.h"

#include "text/Cp1251.h"

namespace record {

namespace {

using session::SessionValue;

// A text as held; a number as its sign place (a space when not negative), digits, a space.
std::string Render(const SessionValue& value) {
  switch (value.kind()) {
    case SessionValue::Kind::Empty:
      // An empty value adds nothing, not even the spaces of a number.
      return {};
    case SessionValue::Kind::Text:
      return text::EncodeCp1251(value.AsText());
    case SessionValue::Kind::Integer:
    case SessionValue::Kind::Double:
      break;
  }
  const std::string digits = value.ToText();
  // The minus takes the space's place: 4 gives " 4 " and -4 gives "-4 ".
  return (digits.starts_with('-') ? "" : " ") + digits + " ";
}

std::string Fixed(std::string_view utf8) {
  return text::EncodeCp1251(utf8);
}

}  // namespace

std::string BuildRecord(const session::ResultFigures& f) {
  const std::string end = "\r\n";
  std::string record;
  record += Fixed(kSurname) + Render(f.Surname) + "  " + Fixed(kFirstName) + Render(f.FirstName) +
            "  " + Fixed(kKlass) + Render(f.Klass) + Fixed(kVariant) + Render(f.VariantNo) + end;
  // Heads and figures are paired by index alone, so this order must follow kFigureLines.
  const SessionValue* figures[4] = {&f.CorrectCount, &f.IncorrectCount, &f.AnsweredCount, &f.Grade};
  for (int k = 0; k < 4; ++k) {
    record += Fixed(kFigureLines[k]) + Render(*figures[k]) + end;
  }
  return record;
}

}  // namespace record
