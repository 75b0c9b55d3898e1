// The exchange with the issue-server plugin, as the plugin's other units see it.
#pragma once

// Whether the sending module is the issue-server plugin, whose message means
// its command file: the exact name, not one that merely contains it.
bool isIssueServerPlugin(const wchar_t* dll);
