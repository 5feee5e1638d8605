/* libx86emu's own port I/O, which the browser build's C library lacks. It
 * would touch real hardware ports; lectern serves every port of the
 * virtual PC itself, so these are never reached. */

/* The browser's C library declares none of them, so libx86emu calls them
 * as implicitly declared functions: int results, int arguments. */
int inb(int port) { (void)port; return 0xFF; }
int inw(int port) { (void)port; return 0xFFFF; }
int inl(int port) { (void)port; return -1; }
int outb(int value, int port) { (void)value; (void)port; return 0; }
int outw(int value, int port) { (void)value; (void)port; return 0; }
int outl(int value, int port) { (void)value; (void)port; return 0; }
