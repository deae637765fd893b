#pragma once

#include "TestSupport.h"

#include "cli/Cli.h"
#include "cli/CommandLine.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <gtest/gtest.h>
#include <ostream>

// Test failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// What one run of padprog-cli gave.
struct CliRun {
    int status = -1;
    QString out;
    QString err;
    QStringList outLines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

// Runs padprog-cli's commands in this process over a system the test sets up.
class CliTest : public ::testing::Test {
protected:
    CliRun run(const QStringList& arguments) {
        CliRun result;
        QTextStream out(&result.out);
        QTextStream err(&result.err);
        CliSystem system = m_system;
        system.out = &out;
        system.err = &err;
        result.status = RunCli(arguments, system);
        out.flush();
        err.flush();
        return result;
    }

    CliSystem m_system;
};
