#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <optional>
#include <vector>

// The parser of one velmora-cli command: its options, `--help`, and usage errors in the
// command's own words. QCommandLineParser reads the options; a walk in front of it keeps the
// command line's own conventions:
//  - the only short option is -h, so any other word starting with one dash is an argument (a
//    question word, a path such as "-draft");
//  - a list option (`--select PATH...`) takes every following word up to the next "--" one;
//  - an error names the first wrong word, left to right.
// Used on the main thread only.
namespace velmora::cli {

class CommandParser {
public:
    // `command` is the sub-command's name ("scan"); its usage line and summary come from the
    // table of commands in CommandLine.cpp.
    explicit CommandParser(QString command);

    void addFlag(const QString& name, const QString& description, bool hidden = false);
    // `missingValue` is the error when the option ends the command line.
    void addValue(const QString& name, const QString& valueName, const QString& description, const QString& missingValue);
    // Takes the words after it up to the next one starting with "--"; `missingValue` when none.
    void addList(const QString& name, const QString& valueName, const QString& description, const QString& missingValue);
    // Only for the help: the command checks its arguments itself.
    void addArgument(const QString& name, const QString& description, const QString& syntax);
    // A text printed after the options in the help (environment, exit status).
    void setEpilogue(const QString& text) { m_epilogue = text; }
    // "%1" is the word; "unknown option '%1'" unless a command calls things otherwise.
    void setUnknownOptionMessage(const QString& text) { m_unknownOption = text; }

    // Parses the command's arguments (the words after its name). The exit code when the command
    // is done already: 0 after printing the help, 2 after a usage error.
    std::optional<int> parse(const QStringList& args);

    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    QString value(const QString& name) const { return m_parser.value(name); }
    QStringList values(const QString& name) const { return m_parser.values(name); }

    // The arguments, in order, and where each stands in `args` (for the bytes the shell gave).
    const QStringList& arguments() const { return m_arguments; }
    const std::vector<int>& argumentIndexes() const { return m_argumentIndexes; }

    // Where each value of a list option stands in `args`, and how many leading characters of
    // that word are not the value (the "--select=" of "--select=PATH").
    struct Position {
        int index = 0;
        int skip = 0;
    };
    const std::vector<Position>& listPositions() const { return m_listPositions; }

    QString help() const;
    // Prints "velmora-cli: <message>", the usage line and the hint to --help to standard error; 2.
    int usageError(const QString& message) const;

private:
    struct Option {
        QString name;
        enum Kind { flag, value, list } kind = flag;
        QString missingValue;
    };
    const Option* find(const QString& name) const;

    QString m_command;
    QCommandLineParser m_parser;
    std::vector<Option> m_options;
    QString m_epilogue;
    QString m_unknownOption = QStringLiteral("unknown option '%1'");
    QStringList m_arguments;
    std::vector<int> m_argumentIndexes;
    std::vector<Position> m_listPositions;
};

// "`intro`:" and the names on indented lines of at most 79 columns, for a help's epilogue.
QString listedNames(const QString& intro, const QStringList& names);

} // namespace velmora::cli
