#pragma once

#include <memory>

class QWebEngineProfile;

// The engine profile that the pages of every browser control share while any of them is alive:
// it keeps nothing on disk, and pages of one profile can share the engine's renderer process where
// a profile each would start one more set of the engine's per-profile services. It goes with the
// last page that holds it, as the engine wants every page gone before its profile; the next
// control makes a new one.
std::shared_ptr<QWebEngineProfile> SharedBrowserProfile();
