/*
 * Implements a value that is empty, an integer, a double or a text over one std::variant.
 * Comparison with a whole number and subtraction read their operands through Number, and the kind
 * of a computed result follows from the kinds it came from.
 */
#include "SessionValue.h"

#include <charconv>
#include <cmath>

namespace session {

SessionValue SessionValue::Integer(std::int16_t value) {
  return SessionValue(Storage(value));
}
SessionValue SessionValue::Double(double value) {
  return SessionValue(Storage(value));
}
SessionValue SessionValue::Text(std::string value) {
  return SessionValue(Storage(std::move(value)));
}

SessionValue::Kind SessionValue::kind() const {
  // Kind lists its names in the order of Storage's alternatives; the two must change together.
  return static_cast<Kind>(value_.index());
}

std::int16_t SessionValue::AsInteger() const {
  // std::get throws std::bad_variant_access when another kind is held.
  return std::get<std::int16_t>(value_);
}
double SessionValue::AsDouble() const {
  return std::get<double>(value_);
}
const std::string& SessionValue::AsText() const {
  return std::get<std::string>(value_);
}

double SessionValue::Number() const {
  switch (kind()) {
    case Kind::Integer:
      return AsInteger();
    case Kind::Double:
      return AsDouble();
    case Kind::Empty:
    case Kind::Text:
      break;
  }
  return 0.0;
}

bool SessionValue::EqualsWhole(long long number) const {
  // Number gives 0 for a text, so without this test any text would equal 0.
  if (kind() == Kind::Text) {
    return false;
  }
  return Number() == static_cast<double>(number);
}

SessionValue SessionValue::PlusOne() const {
  if (kind() == Kind::Double) {
    return Double(AsDouble() + 1.0);
  }
  const int base = kind() == Kind::Integer ? AsInteger() : 0;
  return Integer(static_cast<std::int16_t>(base + 1));
}

SessionValue operator-(const SessionValue& left, const SessionValue& right) {
  using Kind = SessionValue::Kind;
  if (left.kind() == Kind::Double || right.kind() == Kind::Double) {
    return SessionValue::Double(left.Number() - right.Number());
  }
  // Empty counts as 0, so integer 5 minus empty gives integer 5.
  const int difference = static_cast<int>(left.Number()) - static_cast<int>(right.Number());
  return SessionValue::Integer(static_cast<std::int16_t>(difference));
}

std::string SessionValue::ToText() const {
  switch (kind()) {
    case Kind::Empty:
      return {};
    case Kind::Integer:
      return std::to_string(AsInteger());
    case Kind::Text:
      return AsText();
    case Kind::Double:
      break;
  }
  const double value = AsDouble();
  char buffer[64];
  // The shortest form alone would write 100000 as 1e+05, so whole values below 1e15 are printed in
  // fixed form without decimals; 2.5 takes the other branch.
  const auto format =
      std::trunc(value) == value && std::abs(value) < 1e15
          ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0)
          : std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, format.ptr);
  // Negative zero counts as whole and prints as "-0".
  return text == "-0" ? "0" : text;
}

}  // namespace session
