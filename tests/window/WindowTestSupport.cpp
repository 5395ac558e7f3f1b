/*
 * Sets up the window tests' process. A gtest environment creates one QApplication before the first
 * test and deletes it after the last. DemoLinkFolder fills its folder by running a shell script,
 * then points the driver's environment variables at that folder. count runs a SQL statement
 * through the sandbox tool and returns the single number it prints.
 */
#include "WindowTestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace tervano::test {

namespace {

// One QApplication for the whole test program, made before the first test runs.
class QtApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_window";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace

DemoLinkFolder::DemoLinkFolder() {
    const auto made =
        runProgram(QStringLiteral("bash"), {sourcePath(QStringLiteral("scripts/demo-folder.sh")),
                                            dir(), QStringLiteral(TERVANO_BIN_DIR)});
    if (made.exitCode != 0) {
        ADD_FAILURE() << "demo-folder.sh failed: " << made.err.toStdString();
    }
    // Before the first ODBC call of the process: unixODBC reads where its drivers are once.
    qputenv("TERVANOMYOB_HOME", dir().toLocal8Bit());
    qputenv("ODBCSYSINI", file(QStringLiteral("odbc")).toLocal8Bit());
}

int DemoLinkFolder::count(const QString& statement) const {
    const auto result =
        runProgram(binPath(QStringLiteral("myob-sandbox")),
                   {QStringLiteral("sql"), file(QStringLiteral("demo.myo")), statement});
    const QStringList lines =
        QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The tool prints a header line and then the value, so the count is on the second line. A
    // failed run or a missing line gives -1.
    return result.exitCode == 0 && lines.size() > 1 ? lines.at(1).toInt() : -1;
}

} // namespace tervano::test
