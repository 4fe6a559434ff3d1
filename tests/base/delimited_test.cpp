/*
 * Tests the delimited-text helpers: GetDelimitedField picks one trimmed field by the quote rules,
 * with or without a doubled quote read as one. SplitDelimitedLine and CountDelimitedFields must
 * agree with it. DelimitedTextLines drops blank lines and joins a line break inside quotes into
 * one record.
 */
#include <gtest/gtest.h>

#include "base/DelimitedText.h"

namespace {
// n counts from 0; doubled chooses whether two quotes inside a quoted field read as one.
struct FieldCase {
    const char* line;
    char delimiter;
    int n;
    bool doubled;
    const char* expected;
};
}  // namespace

TEST(GetDelimitedField, SplitsByTheQuoteRules)
{
    const FieldCase cases[] = {
        {"a,b,c", ',', 1, true, "b"},
        {"a,b,c", ',', 3, true, ""},                        // past the last field
        {"", ',', 0, true, ""},
        {"\"x,y\",z", ',', 0, true, "x,y"},                  // delimiter inside quotes
        {"\"x,y\",z", ',', 1, true, "z"},
        {"  padded  ;b", ';', 0, true, "padded"},            // blanks trimmed
        {" \"q\" ,b", ',', 0, true, "\"q\""},               // quotes removed before trimming: kept here
        {"\"say \"\"hi\"\"\",2", ',', 0, true, "say \"hi\""},  // doubled quote is one quote
        {"\"say \"\"hi\"\"\",2", ',', 0, false, "say \"\"hi\"\""},  // the grid's reader keeps both
        {"\"a\"\"b,c\",d", ',', 0, false, "a\"\"b,c"},      // without the rule "" closes and reopens
        {"\"a\"\"b,c\",d", ',', 0, true, "a\"b,c"},
        {"ab\"c,d\"e,f", ',', 0, true, "ab\"c,d\"e"},      // quotes inside a field group too
        {"\"", ',', 0, true, "\""},                          // a lone quote is no pair
        {"a\tb\tc", '\t', 2, true, "c"},
        {"\"open,never closed", ',', 0, true, "\"open,never closed"},
        {"x,y", ',', -1, true, ""},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(GetDelimitedField(QString::fromUtf8(c.line), QChar(c.delimiter), c.n, c.doubled),
                  QString::fromUtf8(c.expected))
            << c.line << " field " << c.n;
}

TEST(GetDelimitedField, SplitLineAgreesFieldByField)
{
    // The fields are 1 padded with blanks, a quoted field holding a comma and doubled quotes, an
    // empty one, an empty quoted one, and last with a trailing blank.
    const QString line = QStringLiteral(" 1 ,\"two, \"\"2\"\"\",,\"\",last ");
    const QStringList all = SplitDelimitedLine(line, u',');
    ASSERT_EQ(all.size(), CountDelimitedFields(line, u','));
    for (int n = 0; n < all.size(); ++n)
        EXPECT_EQ(all[n], GetDelimitedField(line, u',', n)) << n;
    EXPECT_EQ(all, (QStringList{"1", "two, \"2\"", "", "", "last"}));
}

TEST(CountDelimitedFields, CountsDelimitersOutsideQuotes)
{
    // An empty line has no fields while a lone comma makes two; a quote never closed swallows the
    // comma after it.
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"a", 1}, {",", 2}, {"a,\"b,c\",d", 3}, {"\"a,b", 1}, {"a,,", 3}, {"\"\"\"\",x", 2},
    };
    for (const auto& [line, count] : cases)
        EXPECT_EQ(CountDelimitedFields(QString::fromUtf8(line), u','), count) << line;
}

TEST(DelimitedTextLines, DropsBlankLinesAndJoinsQuotedLineBreaks)
{
    // CR LF, a lone CR and a lone LF all end a line, and the quoted CR LF becomes a single LF
    // inside the joined record.
    const QString text = QStringLiteral("a,b\r\n\r\n  \nc,\"two\r\nlines\",d\rlast,x\n\n");
    EXPECT_EQ(DelimitedTextLines(text), (QStringList{"a,b", "c,\"two\nlines\",d", "last,x"}));
}

TEST(DelimitedTextLines, AQuoteLeftOpenAtTheEndJoinsNothing)
{
    // The quote opened on the first line never closes, so each physical line stays its own record.
    const QString text = QStringLiteral("a,\"open\nb,c\nd,e");
    EXPECT_EQ(DelimitedTextLines(text), (QStringList{"a,\"open", "b,c", "d,e"}));
}

TEST(DelimitedTextLines, LongFieldsStayWhole)
{
    const QString big(10000, u'x');
    // Each 10000-character quoted field must come back whole from its own line.
    const QStringList lines = DelimitedTextLines(u'"' + big + QStringLiteral("\",1\n2,\"") + big + u'"');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(GetDelimitedField(lines[0], u',', 0), big);
    EXPECT_EQ(GetDelimitedField(lines[1], u',', 1), big);
}
