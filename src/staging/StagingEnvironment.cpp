#include "staging/StagingEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <ibase.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tervano {

const QString StagingLogin::kDefaultUser = QStringLiteral("SYSDBA");
const QString StagingLogin::kDefaultPassword = QStringLiteral("masterkey");
const char* const StagingLogin::kPasswordVariable = "TERVANOMYOB_FB_PASSWORD";

StagingLogin StagingLogin::fromEnvironment() {
    StagingLogin login;
    if (qEnvironmentVariableIsSet(kPasswordVariable)) {
        login.password = qEnvironmentVariable(kPasswordVariable);
    }
    return login;
}

namespace {

QString userTag() {
#ifdef Q_OS_UNIX
    return QString::number(::geteuid());
#else
    const QString name = qEnvironmentVariable("USERNAME");
    return name.isEmpty() ? QStringLiteral("user") : name;
#endif
}

// A folder that only the current user can write to: created when missing; refused when
// someone else owns it, it is a link, or others may write into it, since the engine's
// lock files decide who may touch a database.
bool isPrivateFolder(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
#else
    return QDir().mkpath(path);
#endif
}

QString privateFirebirdFolder() {
    const QString preferred =
        QDir(QDir::tempPath()).filePath(QStringLiteral("tervanomyob-firebird-") + userTag());
    if (isPrivateFolder(preferred)) {
        return preferred;
    }
    // Someone else holds the usual name: a folder of our own with a unique name does as
    // well, because the engine also locks the database file itself against a second process.
    QTemporaryDir unique(
        QDir(QDir::tempPath()).filePath(QStringLiteral("tervanomyob-firebird-XXXXXX")));
    if (!unique.isValid()) {
        return {};
    }
    unique.setAutoRemove(false);
    return unique.path();
}

std::atomic<void (*)()> signalHandlerOfProgram{nullptr};

int onEngineShutdown(const int reason, const int, void*) {
    if (reason != fb_shutrsn_signal) {
        return 0; // the program's own end: the engine closes what it has
    }
    if (void (*const handler)() = signalHandlerOfProgram.load()) {
        handler();
    }
    return 1; // refused: the program stops its run at the next safe point instead
}

} // namespace

bool refuseEngineShutdownOnSignal(void (*onSignal)()) {
    signalHandlerOfProgram.store(onSignal);
    static const bool kRegistered = [] {
        prepareFirebirdEnvironment(); // this is the process's first call of the engine
        ISC_STATUS_ARRAY status{};
        return fb_shutdown_callback(status, onEngineShutdown, fb_shut_confirmation, nullptr) == 0;
    }();
    return kRegistered;
}

QString prepareFirebirdEnvironment() {
    const bool hasLock = qEnvironmentVariableIsSet("FIREBIRD_LOCK");
    const bool hasTmp = qEnvironmentVariableIsSet("FIREBIRD_TMP");
    if (hasLock && hasTmp) {
        return qEnvironmentVariable("FIREBIRD_LOCK");
    }
    const QString folder = privateFirebirdFolder();
    if (folder.isEmpty()) {
        // Leave the engine's own defaults; opening reports what goes wrong.
        return qEnvironmentVariable("FIREBIRD_LOCK");
    }
    const QByteArray native = QFile::encodeName(QDir::toNativeSeparators(folder));
    if (!hasLock) {
        qputenv("FIREBIRD_LOCK", native);
    }
    if (!hasTmp) {
        qputenv("FIREBIRD_TMP", native);
    }
    return qEnvironmentVariable("FIREBIRD_LOCK");
}

} // namespace tervano
