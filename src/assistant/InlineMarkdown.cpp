#include "assistant/InlineMarkdown.h"

namespace velmora {

namespace {

bool isSpace(QChar c)
{
    return c.isSpace();
}

class Renderer {
public:
    Renderer(const QString& text, const QString& highlight) : m_text(text), m_highlight(highlight) {}

    QString render(qsizetype from, qsizetype to) const
    {
        QString out;
        qsizetype i = from;
        while (i < to) {
            const QChar c = m_text.at(i);
            // A backslash before punctuation shows the punctuation itself.
            if (c == QLatin1Char('\\') && i + 1 < to && m_text.at(i + 1).isPunct()) {
                out += escaped(m_text.at(i + 1));
                i += 2;
                continue;
            }
            if (c == QLatin1Char('`')) {
                const qsizetype close = m_text.indexOf(QLatin1Char('`'), i + 1);
                if (close > i + 1 && close < to) {
                    out += QStringLiteral("<code>") + plain(i + 1, close) + QStringLiteral("</code>");
                    i = close + 1;
                    continue;
                }
            }
            if (c == QLatin1Char('[')) {
                if (auto link = renderLink(i, to); !link.first.isEmpty()) {
                    out += link.first;
                    i = link.second;
                    continue;
                }
            }
            const bool intraWord = c == QLatin1Char('_') && i > from && m_text.at(i - 1).isLetterOrNumber();
            if ((c == QLatin1Char('*') || c == QLatin1Char('_') || c == QLatin1Char('~')) && !intraWord) {
                const bool doubled = i + 1 < to && m_text.at(i + 1) == c;
                if (c == QLatin1Char('~') && !doubled) {
                    out += escaped(c);
                    ++i;
                    continue;
                }
                const QString marker = doubled ? QString(2, c) : QString(c);
                const qsizetype close = closing(marker, i + marker.size(), to);
                if (close >= 0) {
                    const QString inner = render(i + marker.size(), close);
                    if (c == QLatin1Char('~'))
                        out += QStringLiteral("<s>") + inner + QStringLiteral("</s>");
                    else if (doubled)
                        out += QStringLiteral("<b><font color=\"%1\">").arg(m_highlight) + inner
                               + QStringLiteral("</font></b>");
                    else
                        out += QStringLiteral("<i>") + inner + QStringLiteral("</i>");
                    i = close + marker.size();
                    continue;
                }
                // An unpaired run of markers is text.
                out += escaped(c);
                if (doubled)
                    out += escaped(c);
                i += marker.size();
                continue;
            }
            out += escaped(c);
            ++i;
        }
        return out;
    }

private:
    // The closing delimiter for `marker` opened just before `start`: the content must not begin
    // or end with white space, and a single marker must not be half of a double one.
    qsizetype closing(const QString& marker, qsizetype start, qsizetype to) const
    {
        if (start >= to || isSpace(m_text.at(start)))
            return -1;
        qsizetype from = start;
        while (true) {
            const qsizetype at = m_text.indexOf(marker, from);
            if (at < 0 || at + marker.size() > to)
                return -1;
            from = at + 1;
            if (at == start)
                continue;
            if (isSpace(m_text.at(at - 1)))
                continue;
            if (marker.size() == 1) {
                const bool touchingBefore = m_text.at(at - 1) == marker.at(0);
                const bool touchingAfter = at + 1 < to && m_text.at(at + 1) == marker.at(0);
                if (touchingBefore || touchingAfter)
                    continue;
                // Intra-word underscores (snake_case names) are not emphasis.
                if (marker.at(0) == QLatin1Char('_') && at + 1 < to && m_text.at(at + 1).isLetterOrNumber())
                    continue;
            }
            return at;
        }
    }

    std::pair<QString, qsizetype> renderLink(qsizetype open, qsizetype to) const
    {
        const qsizetype closeText = m_text.indexOf(QLatin1Char(']'), open + 1);
        if (closeText < 0 || closeText + 1 >= to || m_text.at(closeText + 1) != QLatin1Char('('))
            return {};
        const qsizetype closeUrl = m_text.indexOf(QLatin1Char(')'), closeText + 2);
        if (closeUrl < 0 || closeUrl >= to)
            return {};
        const QString url = m_text.mid(closeText + 2, closeUrl - closeText - 2).trimmed();
        if (url.isEmpty() || url.contains(QLatin1Char(' ')))
            return {};
        return {QStringLiteral("<a href=\"%1\">").arg(url.toHtmlEscaped()) + render(open + 1, closeText)
                    + QStringLiteral("</a>"),
                closeUrl + 1};
    }

    QString plain(qsizetype from, qsizetype to) const
    {
        QString out;
        for (qsizetype i = from; i < to; ++i)
            out += escaped(m_text.at(i));
        return out;
    }

    static QString escaped(QChar c)
    {
        switch (c.unicode()) {
        case '&':
            return QStringLiteral("&amp;");
        case '<':
            return QStringLiteral("&lt;");
        case '>':
            return QStringLiteral("&gt;");
        case '"':
            return QStringLiteral("&quot;");
        case '\n':
            return QStringLiteral("<br/>");
        default:
            return QString(c);
        }
    }

    const QString& m_text;
    QString m_highlight;
};

} // namespace

QString inlineMarkdownToRichText(const QString& markdown, const QString& highlightColor)
{
    const Renderer renderer(markdown, highlightColor);
    return QStringLiteral("<span style=\"white-space: pre-wrap;\">") + renderer.render(0, markdown.size())
           + QStringLiteral("</span>");
}

} // namespace velmora
