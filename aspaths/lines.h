// Path lines from text route records: the line format of aspaths.
#ifndef LINES_H
#define LINES_H

#include <cstddef>
#include <string_view>

// Writes the AS path line of the route record LINE at OUT and returns the
// position after it: the ASNs of its path field in decimal, one blank between
// them, a repeat of the ASN just written left out, and a newline. Reading the
// field stops at its first failed read, so a field with no readable first
// number gives an empty line. OUT must have room for pathLineRoom(LINE.size())
// characters.
char *writePathLine(char *out, std::string_view line);

// writePathLine, setting STOP to nullptr if the path field was read whole
// (see pathReadWhole), to where its reading stopped at text that is no AS
// number if not, or past the end of LINE if it has no path field.
char *writePathLine(char *out, std::string_view line, const char *&stop);

// writePathLine for the path field PATH of a line that ends at LINE_END
// (PATH.data() null if it has none).
char *writePathField(char *out, std::string_view path, const char *lineEnd, const char *&stop);

// Room for the AS path line of a record of SIZE characters: a number is never
// longer than its text, nor a blank than the character before a number, and
// a few bytes more let short numbers be copied a word at a time.
constexpr std::size_t pathLineRoom(std::size_t size) { return 2 * size + 1 + 8; }

#endif
