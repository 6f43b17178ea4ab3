// How the Win32 twin reads GetTempPathA's answer, apart from the call, so that its tests can give
// it the answers Wine never gives (Wine answers 0 where Windows answers with the size it needs).
#pragma once

#include <string>

namespace os {

// The temporary-files folder that GetTempPathA(260, buffer) answered with result, ending in
// "\"; empty for 0, and for a result above 260, the size the folder would have needed, which
// leaves nothing usable in buffer.
std::string TempFolderFromAnswer(unsigned long result, const char* buffer);

}  // namespace os
