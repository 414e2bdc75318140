#pragma once

// The five-line record of one finished test, as the results file rez.txt holds it.

#include <string>
#include <string_view>

#include "session/TestSession.h"

namespace record {

// The record's fixed texts, in UTF-8; the file holds them in Windows-1251. Line 1 is
// kSurname, the surname, "  ", kFirstName, the first name, "  ", kKlass, the class, kVariant,
// the variant; lines 2 to 5 each a head of kFigureLines and its number.
inline constexpr std::string_view kSurname = "фамилия  ";
inline constexpr std::string_view kFirstName = " Имя ";
inline constexpr std::string_view kKlass = "klass=";
inline constexpr std::string_view kVariant = "вариант= ";
inline constexpr std::string_view kFigureLines[4] = {"правильных", "неправильных", "всего вопросов",
                                                     "Оценка"};

// The five lines of one test's record, in Windows-1251, each ending with CR LF.
std::string BuildRecord(const session::ResultFigures& figures);

}  // namespace record
