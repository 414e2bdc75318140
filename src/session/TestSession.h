#pragma once

#include "SessionValue.h"

namespace session {

// The program's one session record; every field starts empty.
struct TestSession {
  SessionValue ChosenOption;
  SessionValue CorrectCount;
  SessionValue AnsweredCount;
  SessionValue VariantNo;
  SessionValue Surname;
  SessionValue FirstName;
  SessionValue Klass;
  SessionValue TaskWidth;
  SessionValue TaskHeight;
  SessionValue TaskLeft;
  SessionValue TaskTop;
};

// The figures of a finished test, taken from the record at the moment of the query.
struct ResultFigures {
  SessionValue Surname;
  SessionValue FirstName;
  SessionValue Klass;
  SessionValue VariantNo;
  SessionValue CorrectCount;
  SessionValue IncorrectCount;
  SessionValue AnsweredCount;
  SessionValue Grade;
};

}  // namespace session
