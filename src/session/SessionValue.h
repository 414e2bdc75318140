#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace session {

// A value of the session record: empty, a 16-bit integer, a double or a text.
class SessionValue {
 public:
  enum class Kind { Empty, Integer, Double, Text };

  SessionValue() = default;
  static SessionValue Integer(std::int16_t value);
  static SessionValue Double(double value);
  static SessionValue Text(std::string value);

  Kind kind() const;
  bool IsEmpty() const { return kind() == Kind::Empty; }
  std::int16_t AsInteger() const;     // requires Kind::Integer
  double AsDouble() const;            // requires Kind::Double
  const std::string& AsText() const;  // requires Kind::Text

  // Numeric value; empty (and text) count as 0.
  double Number() const;

  // Compares with a whole number: empty counts as 0, numbers compare by value
  // whatever their kind, a text never equals a number.
  bool EqualsWhole(long long number) const;

  // Empty + 1 gives integer 1, integer n + 1 gives integer n + 1, double d + 1 gives d + 1.
  SessionValue PlusOne() const;

  // Integer (or empty) minus integer (or empty) gives an integer; a double on either side a
  // double.
  friend SessionValue operator-(const SessionValue& left, const SessionValue& right);

  // Plain decimal digits for a whole number, the text itself, "" for empty.
  std::string ToText() const;

  // Same kind and same value.
  friend bool operator==(const SessionValue&, const SessionValue&) = default;

 private:
  using Storage = std::variant<std::monostate, std::int16_t, double, std::string>;
  explicit SessionValue(Storage value) : value_(std::move(value)) {}
  Storage value_;
};

}  // namespace session
