#pragma once
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <vector>

// Colours a template's source: section lines, HTML tags, script blocks, keywords, texts, comments.
class TScriptHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit TScriptHighlighter(QTextDocument* doc);

protected:
    void highlightBlock(const QString& text) override;

private:
    struct Rule {
        QRegularExpression pattern;
        QTextCharFormat format;
    };
    std::vector<Rule> m_rules;
    QTextCharFormat m_script;
};
