/*
 * Fills the "{name}" placeholders of platform texts with the values a rule or collector supplies,
 * scanning the text once from left to right; inserted values are not scanned again, and the first
 * pair with a matching key wins.
 */
#include "performance/PerformanceTexts.h"

namespace velmora {

QString fillText(const QString& text, const QList<std::pair<QString, QString>>& values)
{
    QString out;
    out.reserve(text.size() + 32);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'{', i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open + 1);
        if (close < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        bool found = false;
        for (const auto& [key, value] : values) {
            if (name == key) {
                out += value;
                found = true;
                break;
            }
        }
        if (found) {
            i = close + 1;
        } else {
            out += u'{';
            i = open + 1;
        }
    }
    return out;
}

} // namespace velmora
