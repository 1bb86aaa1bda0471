#pragma once

// Opens the store's online page of the command (1 visit, 2 support, 3 SMTP server list); without
// a store address, or when no browser takes the address, says so in a message box rather than
// doing nothing. True when the page was handed to the browser.
bool OpenOnlinePageOrSay(int command);
