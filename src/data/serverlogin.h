#pragma once

#include "data/connection.h"

struct ServerConfig;

// The login to the server of the networked mode, as section Servercfg
// configures it: the address of ServerIP when LinkFlag is 1, else the one
// the address-lookup service gives. Throws DbError when the configuration
// names no usable server (no address, a refused lookup, a port outside 1
// to 65535). 'lookupWaitText', when given, is shown while the service is
// asked; callers that already show a wait text leave it empty.
Connections::ServerLogin serverLoginFromConfig(const ServerConfig &config, const QString &lookupWaitText = {});

// The port as the configuration dialog and the connections accept it:
// 1 to 65535, surrounding spaces ignored; 0 for anything else.
int parseServerPort(const QString &text);
