#pragma once

namespace tervano {

// Whether the operating system reports a connection to a network (on Windows the state that
// InternetGetConnectedState gives). Read through Qt's network information where a backend
// for it loads; where none does, or the state is unknown, the answer is yes and the request
// itself decides.
bool isConnectedToInternet();

} // namespace tervano
