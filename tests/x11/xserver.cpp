/*
 * Drives the X server over one private Xlib connection: fakes keys and mouse through XTest, sends
 * the window manager its requests and reads focus and window properties back. connect() has to
 * succeed first, because the other functions use the shared display without checking it. Typing
 * takes three steps: chord() or character() works out the key events, sendKeys() sends them, and
 * restoreSpareKey() undoes the keyboard map change that the first step may have made. The focus
 * counts live in a map that watchFocus() fills and that is brought up to date whenever events are
 * read.
 */
#include "x11/xserver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <map>
#include <cstring>
#include <strings.h>

namespace kldx11::xserver {
namespace {

// Null until connect() succeeds, and reset to null when XTest is missing, so that a later
// connect() tries again.
Display* dpy = nullptr;
int minKeycode = 0;
int maxKeycode = 0;
KeyCode spareKeycode = 0;  // a keycode with no key names, lent to keys the map lacks
bool spareInUse = false;

// An X error (for instance a window that went away meanwhile) is reported, not
// fatal: the test then fails on the missing effect.
int reportError(Display* d, XErrorEvent* e)
{
    // Xlib ignores the return value. The buffer limits the length of the text, which XGetErrorText
    // cuts to fit.
    char text[160] = {};
    XGetErrorText(d, e->error_code, text, sizeof text);
    std::fprintf(stderr, "xserver: X error %s (request %d)\n", text, e->request_code);
    return 0;
}

// Leaves spareKeycode at 0 when the map cannot be read or has no free keycode; keycodeFor() then
// refuses keys the map lacks.
void findSpareKeycode()
{
    int perKeycode = 0;
    // The map is one flat array with perKeycode names for each keycode, starting at minKeycode.
    // With minKeycode 8 and perKeycode 7, the names of keycode 10 start at index 14.
    KeySym* map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
    if (!map) return;
    // From the top down: the low keycodes are the ones real keyboards have.
    for (int k = maxKeycode; k >= minKeycode && !spareKeycode; --k) {
        bool empty = true;
        for (int j = 0; j < perKeycode; ++j)
            if (map[(k - minKeycode) * perKeycode + j] != NoSymbol) empty = false;
        if (empty) spareKeycode = static_cast<KeyCode>(k);
    }
    XFree(map);
}

Atom atom(const char* name) { return XInternAtom(dpy, name, False); }

// The keycode that gives a key name, with needShift set when the name is on the
// key's second level.
bool keycodeFor(KeySym sym, KeyCode* code, bool* needShift)
{
    *needShift = false;
    *code = XKeysymToKeycode(dpy, sym);
    // A keycode alone is not enough: the name may sit on a third level or in another group, which
    // plain Shift does not reach. Such a key also falls through to the spare keycode.
    if (*code) {
        if (XkbKeycodeToKeysym(dpy, *code, 0, 0) == sym) return true;
        if (XkbKeycodeToKeysym(dpy, *code, 0, 1) == sym) {
            *needShift = true;
            return true;
        }
    }
    // Not in the map on a plain or shifted level: lend the spare keycode.
    if (!spareKeycode || spareInUse) return false;
    // The name on both levels: a single upper-case letter would otherwise be
    // read as its lower case with the upper case shifted.
    KeySym syms[2] = {sym, sym};
    // The server handles one connection's requests in order, so the new map is in force before any
    // key event sent afterwards, even without a flush here.
    XChangeKeyboardMapping(dpy, spareKeycode, 2, syms, 1);
    // One key can be lent at a time: a chord with two unmapped keys fails at the second, since
    // overwriting the name would change what the first one means.
    spareInUse = true;
    *code = spareKeycode;
    return true;
}

KeySym keysymOfName(std::string name)
{
    static const char* const shortNames[][2] = {
        {"ctrl", "Control_L"}, {"control", "Control_L"}, {"alt", "Alt_L"},
        {"shift", "Shift_L"},  {"super", "Super_L"},     {"meta", "Meta_L"},
    };
    // After a match, name holds an X key name such as "Control_L", which equals none of the short
    // names, so the loop can run on. Names not listed are looked up unchanged and with their case,
    // as X key names are case-sensitive.
    for (const auto& s : shortNames)
        if (strcasecmp(name.c_str(), s[0]) == 0) name = s[1];
    return XStringToKeysym(name.c_str());
}

KeySym keysymOfCharacter(char32_t c)
{
    if (c == U'\n') return XK_Return;
    if (c == U'\t') return XK_Tab;
    if ((c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff)) return c; // Latin-1 key names are the code points
    // Other characters use the Unicode range of key names: the euro sign U+20AC becomes
    // 0x010020AC.
    return 0x01000000 | c;
}

void addStroke(std::vector<KeyEvent>& out, KeyCode code, bool shift)
{
    const KeyCode shiftCode = XKeysymToKeycode(dpy, XK_Shift_L);
    // Shift encloses the stroke: pressed before the key so that the second level applies, released
    // after it so that it does not stay down for the next character.
    if (shift) out.push_back({shiftCode, true});
    out.push_back({code, true});
    out.push_back({code, false});
    if (shift) out.push_back({shiftCode, false});
}

} // namespace

bool connect(std::string* why)
{
    if (dpy) return true;
    // The handler applies to the whole process, not to this connection alone. It is set before the
    // display is opened, since the default handler would end the program on an error.
    XSetErrorHandler(reportError);
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        *why = "cannot open the X display";
        return false;
    }
    int ev = 0, err = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &ev, &err, &major, &minor)) {
        *why = "the X server has no XTest extension";
        XCloseDisplay(dpy);
        dpy = nullptr;
        return false;
    }
    XDisplayKeycodes(dpy, &minKeycode, &maxKeycode);
    findSpareKeycode();
    return true;
}

std::vector<KeyEvent> chord(const std::string& names, std::string* why)
{
    // Split at '+'; a '+' at the end names the plus key itself ("ctrl++").
    std::vector<std::string> parts;
    std::string rest = names;
    // For "ctrl++" the last two characters are cut, leaving "ctrl", and "plus" is kept aside. A
    // single "+" is too short for this rule, splits into two empty names and is refused below.
    if (rest.size() > 1 && rest.compare(rest.size() - 2, 2, "++") == 0) {
        rest.resize(rest.size() - 2);
        parts.push_back("plus");
    }
    std::vector<std::string> split;
    for (size_t from = 0;;) {
        const size_t plus = rest.find('+', from);
        split.push_back(rest.substr(from, plus == std::string::npos ? std::string::npos : plus - from));
        if (plus == std::string::npos) break;
        from = plus + 1;
    }
    // The ordinary names go in front of "plus", so "ctrl++" gives ctrl, plus and the modifier is
    // pressed first.
    parts.insert(parts.begin(), split.begin(), split.end());
    std::vector<KeyCode> codes;
    std::vector<bool> shifts;
    for (const std::string& name : parts) {
        const KeySym sym = keysymOfName(name);
        KeyCode code = 0;
        bool shift = false;
        // The empty name is tested as well, so that "ctrl+" or "a++b" fails with a reason. Nothing
        // has been sent at this point, so a failure leaves no key held down.
        if (name.empty() || sym == NoSymbol || !keycodeFor(sym, &code, &shift)) {
            *why = "no key for the name '" + name + "' in '" + names + "'";
            return {};
        }
        codes.push_back(code);
        shifts.push_back(shift);
    }
    std::vector<KeyEvent> out;
    const KeyCode shiftCode = XKeysymToKeycode(dpy, XK_Shift_L);
    bool anyShift = false;
    for (bool s : shifts) anyShift = anyShift || s;
    // One Shift is held around the whole chord if at least one key needs it, so it applies to the
    // other keys too.
    if (anyShift) out.push_back({shiftCode, true});
    for (KeyCode c : codes) out.push_back({c, true});
    // Keys are released in reverse order, so modifiers stay down until the main key is up:
    // "ctrl+a" gives ctrl down, a down, a up, ctrl up.
    for (size_t i = codes.size(); i-- > 0;) out.push_back({codes[i], false});
    if (anyShift) out.push_back({shiftCode, false});
    return out;
}

std::vector<KeyEvent> character(char32_t c, std::string* why)
{
    KeyCode code = 0;
    bool shift = false;
    if (!keycodeFor(keysymOfCharacter(c), &code, &shift)) {
        *why = "no key for the character U+" + std::to_string(static_cast<unsigned>(c));
        return {};
    }
    std::vector<KeyEvent> out;
    addStroke(out, code, shift);
    return out;
}

void restoreSpareKey()
{
    // Does nothing when no key was lent, so it may be called after every input.
    if (!spareInUse) return;
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(dpy, spareKeycode, 2, none, 1);
    XFlush(dpy);
    spareInUse = false;
}

void sendKeys(const std::vector<KeyEvent>& events)
{
    // The last argument of the XTest calls is a delay in milliseconds, not a timestamp.
    // CurrentTime is 0, so the events are played without delay.
    for (const KeyEvent& e : events) XTestFakeKeyEvent(dpy, e.keycode, e.press ? True : False, CurrentTime);
    XFlush(dpy);
}

void clickAt(int x, int y, unsigned button)
{
    // Screen -1 means the screen the pointer is on. The motion goes first because the button
    // events take effect wherever the pointer is at that moment.
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, button, True, CurrentTime);
    XTestFakeButtonEvent(dpy, button, False, CurrentTime);
    XFlush(dpy);
}

void requestActivation(std::uint32_t window)
{
    XEvent e;
    // Clearing the event also sets the unused data items to 0, among them l[2], where a requester
    // may name its own active window.
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2; // the request comes from a pager: the window manager follows it
    e.xclient.data.l[1] = CurrentTime;
    // The message is about the given window but goes to the root window with these two masks,
    // which is how it reaches the window manager.
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
}

void requestClose(std::uint32_t window)
{
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = atom("_NET_CLOSE_WINDOW");
    e.xclient.format = 32;
    // The order differs from the activation request: here the time comes first and the source
    // second.
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2; // from a pager
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
}

std::uint32_t inputFocus()
{
    Window focus = 0;
    int revert = 0;
    // Waits for the server's reply, which also pushes out requests still buffered.
    XGetInputFocus(dpy, &focus, &revert);
    return static_cast<std::uint32_t>(focus);
}

namespace {
// Holds an entry for each window passed to watchFocus(); focus events of other windows are
// dropped.
std::map<std::uint32_t, int> focusInCounts;

void readFocusEvents()
{
    // After the round trip, every event the server produced for earlier requests is in the queue,
    // so the loop can empty it without blocking. Events of other types are read and thrown away.
    XSync(dpy, False);
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
        // Focus that moves for a keyboard grab (a menu) is no change of the window that has the keyboard.
        if (e.type == FocusIn && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior &&
            e.xfocus.detail != NotifyPointer) {
            auto it = focusInCounts.find(static_cast<std::uint32_t>(e.xfocus.window));
            if (it != focusInCounts.end()) ++it->second;
        }
    }
}
} // namespace

void watchFocus(std::uint32_t window)
{
    // Events from before this call are used up first, so that they cannot count towards the fresh
    // zero. Watching a window again restarts its count.
    readFocusEvents();
    focusInCounts[window] = 0;
    XSelectInput(dpy, window, FocusChangeMask);
    // Makes sure the server has the selection before the caller causes a focus change; otherwise
    // the first change could be missed.
    XSync(dpy, False);
}

int focusIns(std::uint32_t window)
{
    readFocusEvents();
    const auto it = focusInCounts.find(window);
    return it == focusInCounts.end() ? 0 : it->second;
}

namespace {
std::vector<unsigned long> windowsOf(Window w, const char* property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    // Reads at most 4096 items. A missing property still returns Success but with format 0, so the
    // format test is what yields the empty list.
    if (XGetWindowProperty(dpy, w, atom(property), 0, 4096, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        const auto* ids = reinterpret_cast<const unsigned long*>(data); // Xlib hands 32-bit items as longs
        out.assign(ids, ids + count);
    }
    if (data) XFree(data);
    return out;
}
} // namespace

std::uint32_t activeWindow()
{
    const auto ids = windowsOf(DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW");
    return ids.empty() ? 0 : static_cast<std::uint32_t>(ids.front());
}

std::vector<std::uint32_t> clientList()
{
    std::vector<std::uint32_t> out;
    for (unsigned long id : windowsOf(DefaultRootWindow(dpy), "_NET_CLIENT_LIST"))
        out.push_back(static_cast<std::uint32_t>(id));
    return out;
}

std::string windowTitle(std::uint32_t window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so up to 4096 bytes of the title are read.
    if (XGetWindowProperty(dpy, window, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    // An absent or empty UTF-8 title falls back to the older WM_NAME property, whose bytes are
    // returned without conversion.
    if (!title.empty()) return title;
    XTextProperty text;
    if (XGetWMName(dpy, window, &text) && text.value) {
        title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return title;
}

} // namespace kldx11::xserver
