/*
 * Colours template source in two passes per block. First it shades the spans from "<%" to "%>",
 * carrying an unclosed span into the next line through the block state. Then it applies the regex
 * rules in order, later rules overwriting earlier ones where matches overlap. A match keeps the
 * script shading when its first character lies inside a span.
 */
#include "reports/ScriptHighlighter.h"

TScriptHighlighter::TScriptHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc)
{
    auto fmt = [](const char* colour, bool bold = false, bool italic = false) {
        QTextCharFormat f;
        f.setForeground(QColor(QLatin1String(colour)));
        if (bold)
            f.setFontWeight(QFont::Bold);
        f.setFontItalic(italic);
        return f;
    };
    // Only a background, so it can shade spans and serve as the marker the second pass tests for.
    m_script.setBackground(QColor(0xf3, 0xf0, 0xe0));
    m_rules.push_back({QRegularExpression(QStringLiteral("</?[A-Za-z][^>%]*>")), fmt("#1d5fa8")});
    m_rules.push_back({QRegularExpression(QStringLiteral(
                           "\\b(var|let|const|for|of|in|if|else|while|function|return|new|true|false|null|"
                           "SELECT|FROM|WHERE|JOIN|LEFT|ON|GROUP|BY|ORDER|AS|AND|OR|SUM|COUNT|CASE|WHEN|THEN|END)\\b")),
                       fmt("#7a2a8c", true)});
    // Rules apply in order: "//" runs after strings, so it recolours to the line's end even inside
    // quotes, and section headers come last and win on their line.
    m_rules.push_back({QRegularExpression(QStringLiteral("<%[=-]?|%>")), fmt("#b35900", true)});
    m_rules.push_back({QRegularExpression(QStringLiteral("'[^']*'|\"[^\"]*\"")), fmt("#2a7a2a")});
    m_rules.push_back({QRegularExpression(QStringLiteral("//[^\\n]*$")), fmt("#888888", false, true)});
    m_rules.push_back({QRegularExpression(QStringLiteral("^\\[(page|body|var [^\\]]+)\\]\\s*$")), fmt("#c0392b", true)});
}

void TScriptHighlighter::highlightBlock(const QString& text)
{
    // Script spans, which may run over several lines.
    int state = previousBlockState() == 1 ? 1 : 0;
    int from = 0;
    while (from < text.size()) {
        if (state == 1) {
            const int close = text.indexOf(QLatin1String("%>"), from);
            // With no "%>" the rest of the line is shaded and state 1 carries over.
            const int end = close < 0 ? text.size() : close + 2;
            setFormat(from, end - from, m_script);
            if (close < 0)
                break;
            state = 0;
            from = end;
        } else {
            const int open = text.indexOf(QLatin1String("<%"), from);
            if (open < 0)
                break;
            state = 1;
            from = open;
        }
    }
    setCurrentBlockState(state);
    for (const Rule& r : m_rules) {
        auto it = r.pattern.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            QTextCharFormat f = r.format;
            // Only the match's first character is checked against the script shading.
            if (format(m.capturedStart()).background() == m_script.background())
                f.setBackground(m_script.background());
            setFormat(m.capturedStart(), m.capturedLength(), f);
        }
    }
}
