#pragma once
// lumarix-match run as a child of an application test, to compare the application's files
// with the command line's. Start it before the application has threads of its own.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

namespace lumarix::testing {

// Runs lumarix-match with `args` to its end; a failure carries its standard error.
inline void run_lumarix_match(const QStringList& args) {
    QProcess child;
    child.start(QStringLiteral(LUMARIX_MATCH_PATH), args);
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

}  // namespace lumarix::testing
