#pragma once

// A teacher's test published for the class, "<имя>.mtest": the test of its GIFT file with no
// option marked right, so that a pupil who opens the file on the share in Notepad reads the
// questions and options but not which option is right. The file, UTF-8 with a byte order mark
// and CR LF line ends:
//
//   // mathtest-test/1 соль 9f86d081884c7d659a2feaa0c55ad015     the format, its version, a salt
//   // Тест опубликован для класса: …                             two lines for whoever opens it
//   // Название: …, // Оценки: …, the variants and tasks          as WriteGift writes them, but
//                                                                 "#" before every option
//   // ключ 1.1: <64 hex digits>                                  a key per variant and task
//   // проверка: <64 hex digits>                                  the last line
//
// The salt is 16 random bytes in hex, new at each publishing. A task's key is HMAC-SHA256,
// keyed by the salt (its 32 hex digits), of "mathtest-test/1", "ключ", the variant, the task and
// the right option's content, NUL between them; the reader computes it for every option of the
// task and takes the one it matches as right. The check is HMAC-SHA256 under the salt of
// "mathtest-test/1", "проверка" and every byte before the check's line; a file whose check does
// not match, to the last byte, is refused as changed or damaged, and a re-saved one is too.
//
// What it protects against: reading the answers in the file (a pupil in Notepad, in a browser,
// a search over the share). What it does not: the salt and the keys are in the file and the
// program knows how to compute them, so anyone who can program can find the right options (as
// the program itself does, four hashes a task) and can write a changed file that passes the
// check. Keeping the ".gift" off the share is what keeps its marks from the pupils.

#include <string>
#include <string_view>
#include <vector>

#include "GiftTest.h"

namespace content {

inline constexpr std::string_view kPublishedExtension = ".mtest";
// A published file's first line starts with this, then the version: "mathtest-test/1".
inline constexpr std::string_view kPublishedFormat = "mathtest-test/";
inline constexpr int kPublishedVersion = 1;

// What the reader says of a published file that is not byte for byte as it was written.
inline constexpr std::string_view kPublishedChanged =
    "файл теста изменён или повреждён: опубликуйте тест заново из его файла .gift";

// 16 bytes of the system's random source, in 32 lowercase hex digits.
std::string NewSalt();

// Why `test` cannot be published, as the check tells errors: a task whose right option reads the
// same as another of its options, which no key could tell apart. Empty when it can.
std::vector<GiftError> PublishProblems(const GiftTest& test);

// The published file of `test`, which read with no error and has no PublishProblems, under
// `salt` (32 hex digits, NewSalt()).
std::string WritePublishedTest(const GiftTest& test, std::string_view salt);

// Whether `bytes` start as a published file does, of any version.
bool LooksPublished(std::string_view bytes);

// Reads a published file into the same test as its GIFT file, each task's right option set
// from its key; the file is refused as a whole, one error at its first line, when it is not
// exactly as written (kPublishedChanged) or is of another version.
GiftRead ReadPublishedTest(std::string_view bytes);

}  // namespace content
