// Connects to the X display the environment names and prints it with its first screen's size, or
// exits with 1 when the display takes no connection.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main() {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        std::fputs("display_probe: no connection\n", stderr);
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    const char* display = std::getenv("DISPLAY");
    std::printf("%s %dx%dx%d\n", display ? display : "", screen->width_in_pixels, screen->height_in_pixels,
                screen->root_depth);
    return 0;
}
