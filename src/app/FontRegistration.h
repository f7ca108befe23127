#pragma once

namespace tavlo {

// Registers every face in ":/fonts/" (.ttf and .otf) with the application's
// font database, once per process; later calls do nothing. Returns how many
// faces the database took. A file it refuses is logged and left out. Call
// on the GUI thread after the application object exists and before the
// first window.
int registerApplicationFonts();

}  // namespace tavlo
