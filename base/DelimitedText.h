#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

// Delimited lines as every reader and writer of the program splits them: each double quote
// switches between outside and inside quotes, and a delimiter inside quotes does not separate.

// 0 for an empty line, otherwise 1 + the delimiters outside quotes.
int CountDelimitedFields(QStringView line, QChar delimiter);

// Field n (from 0): with doubledQuotes, two quotes in a row inside quotes are one quote and do
// not switch the state (the grid's file reader goes without that rule). A surrounding pair of
// quotes is removed, then surrounding blanks. A missing field is empty.
QString GetDelimitedField(QStringView line, QChar delimiter, int n, bool doubledQuotes = true);

// Every field of the line, split by the same rules (one pass instead of one per field).
QStringList SplitDelimitedLine(QStringView line, QChar delimiter, bool doubledQuotes = true);

// The lines of a text with empty and blank lines dropped. A line whose double quotes stay open continues
// on the next one (a spreadsheet's cell with a line break); a quote still open at the end of
// the text joins nothing, so one stray quote cannot swallow the rest of the file.
QStringList DelimitedTextLines(const QString& text);

// Blanks as the program trims them: every character up to the space.
QString TrimBlanks(QStringView s);
