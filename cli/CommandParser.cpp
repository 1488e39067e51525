/*
 * CommandParser puts one command's options in front of QCommandLineParser. Each add call registers
 * an option twice: with Qt, for the help text and the final parse, and in m_options, recording
 * whether it is a flag, a single value or a list. parse walks the words itself first, naming the
 * first unknown option or missing value, storing positional words with their indexes and list
 * values with their positions, and rebuilding a word list that Qt then parses, with the
 * positionals after "--". Options and the epilogue must be set before parse, and isSet, values,
 * arguments and listPositions are read after it.
 */
#include "CommandParser.h"

#include "Commands.h"

#include <cstdio>

namespace velmora::cli {

namespace {

const QString kHelp = QStringLiteral("help");

bool isHelp(const QString& word)
{
    return word == QLatin1String("--help") || word == QLatin1String("-h");
}

} // namespace

CommandParser::CommandParser(QString command)
    : m_command(std::move(command))
{
    // Every command accepts -h and --help.
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), kHelp}, QStringLiteral("Show this help.")));
}

void CommandParser::addFlag(const QString& name, const QString& description, bool hidden)
{
    QCommandLineOption option(name, description);
    if (hidden)
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    m_parser.addOption(option);
    // The kind stored here tells parse whether a value follows the option.
    m_options.push_back({name, Option::flag, {}});
}

void CommandParser::addValue(const QString& name, const QString& valueName, const QString& description,
                             const QString& missingValue)
{
    m_parser.addOption(QCommandLineOption(name, description, valueName));
    m_options.push_back({name, Option::value, missingValue});
}

void CommandParser::addList(const QString& name, const QString& valueName, const QString& description,
                            const QString& missingValue)
{
    // Registered with Qt as a value option: parse passes each list value as its own "--name value"
    // pair, so Qt gathers all of them.
    m_parser.addOption(QCommandLineOption(name, description, valueName));
    m_options.push_back({name, Option::list, missingValue});
}

void CommandParser::addArgument(const QString& name, const QString& description, const QString& syntax)
{
    m_parser.addPositionalArgument(name, description, syntax);
}

const CommandParser::Option* CommandParser::find(const QString& name) const
{
    for (const Option& option : m_options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

std::optional<int> CommandParser::parse(const QStringList& args)
{
    // The words QCommandLineParser reads: the options as given, then every argument after "--".
    QStringList words{QStringLiteral("velmora-cli")};
    m_arguments.clear();
    m_argumentIndexes.clear();
    m_listPositions.clear();
    std::optional<QString> problem;
    // The first wrong word is the one named; the walk goes on only to find a --help.
    const auto fail = [&problem](const QString& message) {
        if (!problem)
            problem = message;
    };
    bool help = false;
    const int count = static_cast<int>(args.size());
    for (int i = 0; i < count; ++i) {
        const QString& word = args[i];
        // Every word after "--" is positional, with its index in `args`.
        if (word == QLatin1String("--")) {
            for (int rest = i + 1; rest < count; ++rest) {
                m_arguments << args[rest];
                m_argumentIndexes.push_back(rest);
            }
            break;
        }
        // Help is noted and the walk goes on, so help is printed even when other words are wrong.
        if (isHelp(word)) {
            help = true;
            continue;
        }
        // Any word without a "--" prefix is positional, including single-dash words other than -h.
        if (!word.startsWith(QLatin1String("--"))) {
            m_arguments << word;
            m_argumentIndexes.push_back(i);
            continue;
        }
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        // For "--type=a", equals is 6 and mid(2, 4) gives "type"; without "=" the rest of the word
        // is the name.
        const QString name = word.mid(2, equals < 0 ? -1 : equals - 2);
        const Option* option = find(name);
        if (!option) {
            fail(m_unknownOption.arg(word));
        } else if (option->kind == Option::flag) {
            if (equals >= 0)
                fail(QStringLiteral("--%1 takes no value").arg(name));
            else
                words << word;
        } else if (equals >= 0) {
            words << word;
            if (option->kind == Option::list)
                m_listPositions.push_back({i, static_cast<int>(equals) + 1});
        } else if (option->kind == Option::value) {
            // A single value takes the next word even when it starts with "--".
            if (i + 1 >= count)
                fail(option->missingValue);
            else
                words << word << args[++i];
        } else if (i + 1 >= count || args[i + 1].startsWith(QLatin1String("--"))) {
            fail(option->missingValue);
        } else {
            // Takes words up to the next "--" word; each becomes its own "--name value" pair for
            // Qt, and its position has skip 0.
            while (i + 1 < count && !args[i + 1].startsWith(QLatin1String("--"))) {
                words << word << args[++i];
                m_listPositions.push_back({i, 0});
            }
        }
    }
    // Help has priority over every problem found in the walk.
    if (help) {
        std::fputs(qUtf8Printable(this->help()), stdout);
        return 0;
    }
    if (problem)
        return usageError(*problem);
    // Positional words go after "--" so Qt does not read any of them as options.
    words << QStringLiteral("--") << m_arguments;
    // Any error Qt still finds is reported as a usage error of this command.
    if (!m_parser.parse(words))
        return usageError(m_parser.errorText());
    return std::nullopt;
}

QString CommandParser::help() const
{
    const CommandInfo* info = commandInfo(m_command);
    // Qt's own first line names the program as it was started; the rest lists the options.
    QString options = m_parser.helpText();
    options = options.mid(options.indexOf(QLatin1Char('\n')) + 1);
    QString text = QStringLiteral("usage: velmora-cli %1 %2\n\n%3\n")
                       .arg(m_command, QString::fromUtf8(info ? info->synopsis : ""), QString::fromUtf8(info ? info->summary : ""));
    text += options;
    if (!m_epilogue.isEmpty())
        text += QLatin1Char('\n') + m_epilogue;
    return text;
}

// Lists the names after the intro, comma-separated, each line indented by two spaces and broken
// before it would pass 79 characters.
QString listedNames(const QString& intro, const QStringList& names)
{
    QString text = intro + QStringLiteral(":\n");
    QString line = QStringLiteral(" ");
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString word = names[i] + (i + 1 < names.size() ? QStringLiteral(",") : QString());
        if (line.size() + 1 + word.size() > 79) {
            text += line + u'\n';
            line = QStringLiteral(" ");
        }
        line += u' ' + word;
    }
    return text + line + u'\n';
}

int CommandParser::usageError(const QString& message) const
{
    // Reports under this parser's command, so the usage line shows that command's synopsis.
    return cli::usageError(m_command, message);
}

} // namespace velmora::cli
