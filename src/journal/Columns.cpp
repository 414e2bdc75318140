#include "Columns.h"

namespace journal {

std::string CellText(const Document& document, const Entry& e, Column column) {
  switch (column) {
    case Column::Surname:
      return document.Text(e.record.surname);
    case Column::FirstName:
      return document.Text(e.record.firstName);
    case Column::Klass:
      return document.Text(e.record.klass);
    default:
      return std::to_string(CellNumber(e, column));
  }
}

}  // namespace journal
