#pragma once

#include <QString>

namespace tervano {

// The login the staging database is opened with. The embedded engine does not check the
// password, but it is passed on all the same; it is a setting so that a site that runs the
// database under a server with its own password can supply it.
struct StagingLogin {
    static const QString kDefaultUser;     // "SYSDBA"
    static const QString kDefaultPassword; // the embedded server's usual administrator password
    // Names the environment variable that overrides the password.
    static const char* const kPasswordVariable; // TERVANOMYOB_FB_PASSWORD

    QString user = kDefaultUser;
    QString password = kDefaultPassword;

    // The default login, with the password taken from TERVANOMYOB_FB_PASSWORD when set.
    static StagingLogin fromEnvironment();
};

// Makes the embedded Firebird engine usable by whoever runs the program. Unless set
// already, FIREBIRD_LOCK and FIREBIRD_TMP are pointed at a folder of the current user in
// the system's temporary folder: the engine's default lock folder (/tmp/firebird) belongs
// to the first user who ran Firebird on the machine, and every other user is refused with
// "operating system directive access failed". Must run before the first Firebird call of
// the process; later calls do nothing. Returns the lock folder in use.
QString prepareFirebirdEnvironment();

// The embedded engine answers SIGINT and SIGTERM by shutting itself down from a thread of its
// own, whatever the program is doing: a statement or an attachment in hand then fails with
// "connection shutdown", and a shutdown during an attachment can crash the process. This asks
// the engine, once per process and before its first use, to refuse a shutdown for a signal and
// to call onSignal instead (from the engine's thread: it must only do what a signal handler
// may). Returns whether the engine took the request.
bool refuseEngineShutdownOnSignal(void (*onSignal)());

} // namespace tervano
