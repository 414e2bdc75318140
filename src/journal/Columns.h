#pragma once

// The columns of a record as the journal shows and exports them, and the text of each cell.

#include <string>

#include "Journal.h"

namespace journal {

enum class Column { Number, Surname, FirstName, Klass, Variant, Right, Wrong, Total, Grade };
inline constexpr int kColumnCount = 9;

// The text of a record's cell, UTF-8.
std::string CellText(const Document& document, const Entry& entry, Column column);

// The figure of a record's cell; 0 for the names and the class. Inline, as sorting asks it of
// every row.
inline int CellNumber(const Entry& e, Column column) {
  switch (column) {
    case Column::Number:
      return static_cast<int>(e.number);
    case Column::Variant:
      return e.record.variant;
    case Column::Right:
      return e.record.right;
    case Column::Wrong:
      return e.record.wrong;
    case Column::Total:
      return e.record.total;
    case Column::Grade:
      return e.record.grade;
    default:
      return 0;
  }
}

}  // namespace journal
