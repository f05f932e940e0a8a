#pragma once
// The proxy's demand for credentials (a 407) as the user is told of it: one box for each demand,
// then Connection Settings (docs/network.md "Proxy"). A demand is the proxy refusing one set of
// settings: every 407 met by a request that went out with those settings is that demand, whichever
// fetch meets it and whenever (a listing's pictures meet it together, a job's loop one after the
// other). Told once, on the GUI thread, one box at a time; a demand whose settings the user has
// changed since (typing a password while pictures still load) is of settings no longer in force,
// and tells nothing.
#include <QByteArray>
#include <QString>

namespace modUsefulFunctions {

// The proxy settings a request goes out with, as demands tell them apart: the mode, and in the
// manual mode the server, port and credentials (the password only as a hash, so no further copy of
// it is kept).
QByteArray proxySettingsKey(const QString& mode, const QString& server = QString(), int port = 0, bool useAuth = false,
                            const QString& user = QString(), const QString& password = QString());
// The key of the settings in force now (read from the preferences and the password store).
QByteArray proxySettingsInForce();
// A request that went out with these settings met the proxy's demand. From any thread; told on
// the GUI thread unless it was told already.
void proxyDemandMet(const QByteArray& settings, bool credentialsRejected);
// Every demand counts as not told yet (a test's proxy may get the port of an earlier one).
void forgetProxyDemands();

// The window side's prompt (a box, then Connection Settings), lent through setFetchWindowSide.
void promptForProxySettings(bool credentialsRejected);

} // namespace modUsefulFunctions
