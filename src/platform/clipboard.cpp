// The clipboard and the screen. With an X display the clipboard is the desktop's CLIPBOARD
// selection, holding the picture as image/png and image/bmp; without one it is a bitmap held by
// the process, so copy and paste between the host and the engine still work.
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/x11.h"

namespace tav::platform {

namespace {

// Used only when no X display opens: SetClipboardDib then fills it and GetClipboardDib hands out
// copies. With a display it is not consulted, since the picture lives in the helper process
// instead. Empty means there is nothing to paste.
std::vector<uint8_t> clipboardDib; // the clipboard without a display

constexpr size_t kDibHeader = 40, kBmpFileHeader = 14;
// Pictures past this many pixels are refused, as for picture files.
constexpr uint64_t kMaxPixels = 100'000'000;

// Little-endian whatever the host's byte order. The top byte is widened to uint32_t first, because
// shifting a promoted int by 24 could run into its sign bit.
uint32_t Get32(const uint8_t* p) noexcept { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
void Put32(uint8_t* p, uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One row between RGBA and BGRA order (the swap is its own inverse).
void SwapRedBlue(const uint8_t* in, uint8_t* out, uint32_t pixels) noexcept
{
    // The two buffers must not be the same: out[0] is written before in[0] is read, so an in-place
    // swap would lose the red or blue byte.
    for (uint32_t x = 0; x < pixels; ++x, in += 4, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
    }
}

// A 32-bit uncompressed DIB (the kind the engine copies) as packed RGBA32; false for any other.
bool DibToRgba(const uint8_t* dib, size_t bytes, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height)
{
    // The length test comes first so that the header reads after it stay in bounds. Bit depths
    // other than 32, longer headers and compressed or masked pixels are refused, and
    // SetClipboardDib then offers the picture as BMP only.
    if (bytes < kDibHeader || Get32(dib) != kDibHeader || (dib[14] | dib[15] << 8) != 32 || Get32(dib + 16) != 0)
        return false;
    const int32_t w = static_cast<int32_t>(Get32(dib + 4)), h = static_cast<int32_t>(Get32(dib + 8));
    // Negated as unsigned, so that even the most negative height gives a defined row count instead
    // of a signed overflow.
    const uint32_t rows = h < 0 ? 0u - static_cast<uint32_t>(h) : static_cast<uint32_t>(h);
    // Dividing the bytes present avoids multiplying unchecked sizes. A 3 x 2 picture needs 40 + 24
    // = 64 bytes: (64 - 40) / 4 / 3 = 2 rows, just enough, while 63 bytes give 1 and are refused.
    // Extra bytes after the pixels are accepted.
    if (w <= 0 || rows == 0 || uint64_t(w) * rows > kMaxPixels || (bytes - kDibHeader) / 4 / uint64_t(w) < rows)
        return false;
    width = static_cast<uint32_t>(w);
    height = rows;
    rgba.resize(size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows run bottom-up unless the height is negative.
        SwapRedBlue(dib + kDibHeader + size_t{h < 0 ? y : height - 1 - y} * width * 4, &rgba[size_t{y} * width * 4],
                    width);
    }
    return true;
}

// Packed RGBA32 as a 32-bit bottom-up DIB (BGRA, alpha kept).
std::vector<uint8_t> RgbaToDib(const uint8_t* rgba, uint32_t width, uint32_t height)
{
    // Zero filling matters: the header fields not set below, compression among them, must read as
    // 0.
    std::vector<uint8_t> dib(kDibHeader + size_t{width} * height * 4, 0);
    Put32(&dib[0], kDibHeader);
    Put32(&dib[4], width);
    Put32(&dib[8], height);
    dib[12] = 1;
    dib[14] = 32;
    // Fits 32 bits for pictures within kMaxPixels, which come to 400,000,000 bytes at most.
    Put32(&dib[20], static_cast<uint32_t>(size_t{width} * height * 4));
    for (uint32_t y = 0; y < height; ++y)
        SwapRedBlue(rgba + size_t{height - 1 - y} * width * 4, &dib[kDibHeader + size_t{y} * width * 4], width);
    return dib;
}

// Returns an empty vector on failure, which ServeSelection takes as "do not offer image/png". The
// rows must be packed, as the stride of 0 tells libpng.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    // With no output buffer this call only reports the size needed; the second call below writes
    // the data.
    if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, rgba.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> png(bytes);
    if (!png_image_write_to_memory(&image, png.data(), &bytes, 0, rgba.data(), 0, nullptr))
        return {};
    // Trimmed to what the second call reports as written.
    png.resize(bytes);
    return png;
}

// On failure width and height are left alone, but rgba may already have been resized.
bool DecodePng(const std::vector<uint8_t>& png, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return false;
    // Checked from the header alone, before memory for the pixels is allocated. This early exit
    // must free libpng's state itself, whereas png_image_finish_read releases it on success and
    // failure alike.
    if (uint64_t{image.width} * image.height > kMaxPixels || image.width == 0 || image.height == 0) {
        png_image_free(&image);
        return false;
    }
    // Set after the header is read, because that call stores the file's own format here. libpng
    // then converts palette, grey or 16-bit pictures to 8-bit RGBA.
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return false;
    width = image.width;
    height = image.height;
    return true;
}

// A BMP file of the DIB: the 14-byte file header names where the pixels start.
std::vector<uint8_t> DibToBmp(const uint8_t* dib, size_t bytes)
{
    std::vector<uint8_t> bmp(kBmpFileHeader + bytes, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(&bmp[2], static_cast<uint32_t>(bmp.size()));
    // Starting value for a DIB too short to hold a header: the pixels are said to start at the end
    // of the file.
    uint32_t offset = static_cast<uint32_t>(kBmpFileHeader + bytes);
    if (bytes >= kDibHeader) {
        const uint32_t header = Get32(dib), bits = dib[14] | dib[15] << 8, compression = Get32(dib + 16);
        uint32_t colours = Get32(dib + 32);
        // A count of 0 stands for the full palette at 8 bits or fewer, so 8-bit pixels give 256
        // entries and an offset of 14 + 40 + 256 x 4 = 1078.
        if (colours == 0 && bits <= 8)
            colours = 1u << bits;
        // With a 40-byte header, compression 3 puts three 4-byte colour masks after the header;
        // longer headers hold them inside their own size.
        const uint32_t masks = header == kDibHeader && compression == 3 ? 12 : 0;
        // Summed in 64 bits so that a huge header size or colour count cannot wrap, then held to
        // the end of the file. A plain 32-bit DIB gives 14 + 40 = 54.
        offset = static_cast<uint32_t>(std::min<uint64_t>(kBmpFileHeader + uint64_t{header} + masks + colours * 4ull,
                                                          kBmpFileHeader + bytes));
    }
    Put32(&bmp[10], offset);
    std::memcpy(&bmp[kBmpFileHeader], dib, bytes);
    return bmp;
}

// ---- The selection owner: a helper process that serves the picture until it loses the clipboard.

struct Offer {
    // The data is borrowed from ServeSelection's arguments, which stay alive because that function
    // never returns.
    Atom target, type;
    const std::vector<uint8_t>* data;
};

// A transfer in pieces (INCR) to one requestor's property.
struct Transfer {
    // Requestor and property together identify a transfer when a deletion arrives; offset counts
    // the bytes already handed over.
    Window requestor;
    Atom property, type;
    const std::vector<uint8_t>* data;
    size_t offset;
};

// _exit rather than exit: the helper is a fork of the host and must not run the host's exit
// handlers, static destructors or stream flushes.
[[noreturn]] void EndHelper() noexcept { ::_exit(0); }
// Xlib does not expect this handler to return, so losing the display ends the helper here.
int HelperLostDisplay(Display*) noexcept { EndHelper(); }
// A requestor may destroy its window while it is being served. Xlib's default handler would end
// the process on the resulting error.
int HelperIgnoreError(Display*, XErrorEvent*) noexcept { return 0; }

// Runs in the helper: owns CLIPBOARD, reports on `ready`, serves until the clipboard goes elsewhere
// (or the display does) and no transfer is left.
[[noreturn]] void ServeSelection(const std::vector<uint8_t>& png, const std::vector<uint8_t>& bmp, int ready)
{
    // The helper opens a connection of its own. If that fails it exits without reporting, and
    // OfferOnDisplay sees the pipe close, which counts as failure.
    const X11* x = LoadX11();
    Display* d = x ? x->openDisplay(nullptr) : nullptr;
    if (!d)
        EndHelper();
    x->setIOErrorHandler(HelperLostDisplay);
    x->setErrorHandler(HelperIgnoreError);
    const Atom clipboard = x->internAtom(d, "CLIPBOARD", False), targets = x->internAtom(d, "TARGETS", False),
               timestampAtom = x->internAtom(d, "TIMESTAMP", False), incr = x->internAtom(d, "INCR", False),
               pngAtom = x->internAtom(d, "image/png", False), bmpAtom = x->internAtom(d, "image/bmp", False),
               pidAtom = x->internAtom(d, "_NET_WM_PID", False);
    const Window window = x->createSimpleWindow(d, x->defaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    // Must come before the property change below, or its PropertyNotify would not be delivered and
    // the loop would wait forever.
    x->selectInput(d, window, PropertyChangeMask);
    // The ownership time is a server timestamp, taken from a property change of our own.
    const long pid = ::getpid();
    // Xlib takes format 32 data as an array of long, even where long is 64 bits wide; this holds
    // for the other format 32 properties here too.
    x->changeProperty(d, window, pidAtom, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid),
                      1);
    XEvent e;
    do
        x->nextEvent(d, &e);
    while (e.type != PropertyNotify);
    const Time owned = e.xproperty.time;
    x->setSelectionOwner(d, clipboard, window, owned);
    // The server silently ignores a claim older than the current owner's, so ownership is
    // confirmed by asking before success is reported.
    const char status = x->getSelectionOwner(d, clipboard) == window ? 1 : 0;
    (void)!::write(ready, &status, 1);
    ::close(ready);
    if (!status)
        EndHelper();

    std::vector<Offer> offers;
    // PNG is absent when the DIB could not be converted or encoded; BMP is offered regardless.
    if (!png.empty())
        offers.push_back({pngAtom, pngAtom, &png});
    offers.push_back({bmpAtom, bmpAtom, &bmp});
    // Request sizes count 4-byte units, and the extended size is 0 when the server lacks big
    // requests. With 65,535 units the piece below is 65,535 x 4 - 1024 = 261,116 bytes, the 1024
    // leaving room for the request itself; larger limits stop at 262,144.
    long requestUnits = x->extendedMaxRequestSize(d);
    if (requestUnits == 0)
        requestUnits = x->maxRequestSize(d);
    // Pictures larger than one piece go in INCR pieces.
    const size_t piece = std::min<size_t>(256 * 1024, static_cast<size_t>(requestUnits) * 4 - 1024);
    std::vector<Transfer> transfers;
    bool owner = true;
    for (;;) {
        if (!owner && transfers.empty())
            EndHelper();
        // A requestor that stops taking pieces is given up after a while.
        if (!WaitForEvent(*x, d, 10.0)) {
            // After ten seconds without an event, a helper that lost the clipboard ends, while one
            // that still owns it only drops the stalled transfers and goes on serving.
            if (!owner)
                EndHelper();
            transfers.clear();
            continue;
        }
        x->nextEvent(d, &e);
        if (e.type == SelectionClear && e.xselectionclear.selection == clipboard) {
            // Not an exit yet: transfers already begun are finished first, though new requests are
            // refused from here on.
            owner = false;
        } else if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = d;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // None tells the requestor it was refused; only the branches that store data replace
            // it.
            reply.xselection.property = None;
            // Older clients may send no property, in which case the convention is to use the
            // target atom as the property.
            const Atom property = r.property != None ? r.property : r.target;
            const auto offer = std::find_if(offers.begin(), offers.end(), [&](const Offer& o) { return o.target == r.target; });
            // A request stamped before this ownership began was meant for an earlier owner and is
            // refused.
            const bool serve = owner && r.selection == clipboard && (r.time == CurrentTime || r.time >= owned);
            if (serve && r.target == targets) {
                std::vector<long> list{static_cast<long>(targets), static_cast<long>(timestampAtom)};
                for (const Offer& o : offers)
                    list.push_back(static_cast<long>(o.target));
                x->changeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                                  reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
                reply.xselection.property = property;
            } else if (serve && r.target == timestampAtom) {
                const long t = static_cast<long>(owned);
                x->changeProperty(d, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                                  reinterpret_cast<const unsigned char*>(&t), 1);
                reply.xselection.property = property;
            } else if (serve && offer != offers.end()) {
                const std::vector<uint8_t>& data = *offer->data;
                if (data.size() > piece) {
                    // INCR: announce the size; each deletion of the property asks for the next piece.
                    x->selectInput(d, r.requestor, PropertyChangeMask);
                    const long size = static_cast<long>(data.size());
                    x->changeProperty(d, r.requestor, property, incr, 32, PropModeReplace,
                                      reinterpret_cast<const unsigned char*>(&size), 1);
                    // Nothing is sent yet: the first piece goes out when the requestor deletes the
                    // announcement.
                    transfers.push_back({r.requestor, property, offer->type, &data, 0});
                } else {
                    x->changeProperty(d, r.requestor, property, offer->type, 8, PropModeReplace, data.data(),
                                      static_cast<int>(data.size()));
                }
                reply.xselection.property = property;
            }
            // Sent after the property is written, since the requestor reads it on receiving this,
            // and sent for refusals too, so that it need not wait for a timeout.
            x->sendEvent(d, r.requestor, False, 0, &reply);
            x->flush(d);
        } else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) {
            for (auto t = transfers.begin(); t != transfers.end(); ++t) {
                if (t->requestor != e.xproperty.window || t->property != e.xproperty.atom)
                    continue;
                // The piece after the last one is empty and ends the transfer.
                const size_t n = std::min(piece, t->data->size() - t->offset);
                // With pieces of 261,116 bytes, a picture of 600,000 goes out as 261,116, 261,116,
                // 77,768 and finally 0 bytes, one per deletion.
                x->changeProperty(d, t->requestor, t->property, t->type, 8, PropModeReplace,
                                  t->data->data() + t->offset, static_cast<int>(n));
                x->flush(d);
                t->offset += n;
                if (n == 0) {
                    x->selectInput(d, t->requestor, NoEventMask);
                    // Erasing invalidates the iterator, so the break below must follow before the
                    // loop advances.
                    transfers.erase(t);
                }
                break;
            }
        }
    }
}

// Hands the picture to a new helper process that owns CLIPBOARD; true once it owns it. The helper
// is a grandchild, so the host never has to collect it.
bool OfferOnDisplay(const std::vector<uint8_t>& png, const std::vector<uint8_t>& bmp) noexcept
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        // The middle process exits at once, so the waitpid below returns promptly and the helper
        // is left to the system to collect.
        if (::fork() != 0)
            ::_exit(0);
        // The helper keeps nothing of the host: no descriptors but the report pipe, default signals.
        const int devNull = ::open("/dev/null", O_RDWR);
        // The pipe's write end is moved to descriptor 3 before everything from 4 up is closed,
        // including the host's own X connection.
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(devNull, fd);
        ::dup2(ready[1], 3);
        ::close_range(4, ~0u, 0);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD})
            ::signal(s, SIG_DFL);
        // The signal mask survives a fork, so whatever the calling thread had blocked is unblocked
        // here.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::prctl(PR_SET_NAME, "tavwork-clip");
        // Does not return, so the helper never reaches the host's code below. It reads its own
        // forked copy of png and bmp, which the host may free at any time.
        ServeSelection(png, bmp, 3);
    }
    ::close(ready[1]);
    char status = 0;
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
        // Waits at most three seconds. With the host's write end closed, a helper that dies early
        // gives an end of file, so read returns 0 and the offer fails. A failed fork skips all
        // this and leaves status 0.
        pollfd fd{ready[0], POLLIN, 0};
        if (::poll(&fd, 1, 3000) > 0 && ::read(ready[0], &status, 1) != 1)
            status = 0;
    }
    ::close(ready[0]);
    return status == 1;
}

// ---- The requesting side.

// The selection converted to `target`, read whole (in INCR pieces when the owner sends them).
bool FetchSelection(const XConnection& c, Window window, Atom clipboard, Atom target, std::vector<uint8_t>& out)
{
    const X11& x = *c.x;
    const Atom property = x.internAtom(c.display, "TAVWORK_PASTE", False);
    const Atom incr = x.internAtom(c.display, "INCR", False);
    // Clears what an earlier request may have left, so that it cannot be taken for this answer.
    x.deleteProperty(c.display, window, property);
    x.convertSelection(c.display, clipboard, target, property, window, CurrentTime);
    x.flush(c.display);
    constexpr double kTimeout = 2.0;
    const auto waitFor = [&](auto&& wanted) {
        // The deadline is fixed at the start, so unrelated events, which are read and dropped, do
        // not extend it. It applies to each wait, so a long INCR transfer may take more than two
        // seconds in total.
        const double end = MonotonicSeconds() + kTimeout;
        XEvent e;
        while (WaitForEvent(x, c.display, end - MonotonicSeconds())) {
            x.nextEvent(c.display, &e);
            if (wanted(e))
                return true;
        }
        return false;
    };
    bool refused = false;
    if (!waitFor([&](const XEvent& e) {
            if (e.type != SelectionNotify || e.xselection.requestor != window)
                return false;
            // A refusal still ends the wait, so the caller can try the next format without sitting
            // out the timeout.
            refused = e.xselection.property == None;
            return true;
        }) ||
        refused)
        return false;
    // Reads and deletes the property; false when it cannot be read.
    bool isIncr = false;
    const auto take = [&](size_t& got) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // The length limit, in 4-byte units, is large enough to read the property in one call. The
        // True deletes it once read, which is also the signal an INCR owner waits for before
        // sending the next piece.
        if (x.getWindowProperty(c.display, window, property, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format,
                                &items, &after, &data) != Success)
            return false;
        isIncr = type == incr;
        got = 0;
        // An INCR announcement holds only a size, so its value is not appended. Data of another
        // format leaves got at 0, which ends the fetch.
        if (data && !isIncr && format == 8) {
            // Bounds the total over all pieces, at (100,000,000 + 1024) x 4 = 400,004,096 bytes,
            // so an owner cannot make the buffer grow without end.
            if (out.size() + items > (kMaxPixels + 1024) * 4) {
                x.free(data);
                return false;
            }
            out.insert(out.end(), data, data + items);
            got = items;
        }
        if (data)
            x.free(data);
        return true;
    };
    size_t got = 0;
    out.clear();
    if (!take(got))
        return false;
    if (!isIncr)
        return !out.empty();
    // Deleting the INCR property asked for the first piece; an empty piece ends the transfer.
    for (;;) {
        // Only new values count: our own deletions raise PropertyNotify on this window as well.
        if (!waitFor([&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property &&
                       e.xproperty.state == PropertyNewValue;
            }))
            return false;
        if (!take(got))
            return false;
        if (got == 0)
            return !out.empty();
    }
}

bool PasteFromDisplay(const XConnection& c, std::vector<uint8_t>& dib)
{
    const X11& x = *c.x;
    const Atom clipboard = x.internAtom(c.display, "CLIPBOARD", False);
    if (x.getSelectionOwner(c.display, clipboard) == None)
        return false;
    // Never mapped; it exists to receive the converted property and its events.
    const Window window = x.createSimpleWindow(c.display, x.defaultRootWindow(c.display), 0, 0, 1, 1, 0, 0, 0);
    // Without this the waits for INCR pieces would see no property changes and time out.
    x.selectInput(c.display, window, PropertyChangeMask);
    std::vector<uint8_t> data, rgba;
    uint32_t width = 0, height = 0;
    bool ok = false;
    // PNG is tried first; a picture that cannot be fetched or decoded falls through to BMP.
    if (FetchSelection(c, window, clipboard, x.internAtom(c.display, "image/png", False), data) &&
        DecodePng(data, rgba, width, height)) {
        dib = RgbaToDib(rgba.data(), width, height);
        ok = true;
    } else if (FetchSelection(c, window, clipboard, x.internAtom(c.display, "image/bmp", False), data) &&
               data.size() > kBmpFileHeader + kDibHeader && data[0] == 'B' && data[1] == 'M') {
        // Dropping the file header leaves the DIB just as the owner sent it, so unlike the PNG
        // route its bit depth and compression may vary.
        dib.assign(data.begin() + kBmpFileHeader, data.end());
        ok = true;
    }
    x.destroyWindow(c.display, window);
    return ok;
}

} // namespace

bool SetClipboardDib(const uint8_t* dib, size_t bytes) noexcept
{
    if (!dib || bytes == 0)
        return false;
    try {
        // Only tests whether a display can be opened; the helper makes its own connection.
        if (XConnection probe; !probe) {
            clipboardDib.assign(dib, dib + bytes);
            return true;
        }
        std::vector<uint8_t> rgba, png;
        uint32_t width = 0, height = 0;
        // A DIB this rejects is no error: png stays empty and the BMP carries the original bytes
        // unchanged.
        if (DibToRgba(dib, bytes, rgba, width, height))
            png = EncodePng(rgba, width, height);
        return OfferOnDisplay(png, DibToBmp(dib, bytes));
    } catch (...) {
        // Running out of memory, for one, ends here: the function is noexcept, so the failure
        // becomes false and no partial picture is kept.
        clipboardDib.clear();
        return false;
    }
}

bool GetClipboardDib(std::vector<uint8_t>& dib)
{
    if (XConnection c; c)
        return PasteFromDisplay(c, dib);
    if (clipboardDib.empty())
        return false;
    // Copied rather than moved, so the same picture can be pasted again.
    dib = clipboardDib;
    return true;
}

// Returns false without a display or when the image cannot be read; width and height are set only
// on success.
bool CaptureScreen(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height)
{
    XConnection c;
    if (!c)
        return false;
    const int screen = c.x->defaultScreen(c.display);
    const int w = c.x->displayWidth(c.display, screen), h = c.x->displayHeight(c.display, screen);
    XImage* image = w > 0 && h > 0 ? c.x->getImage(c.display, c.x->defaultRootWindow(c.display), 0, 0,
                                                   static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap)
                                   : nullptr;
    if (!image)
        return false;
    // Scales one colour field to 0 .. 255. With mask 0xF800 the shift is 11 and top is 31, so a
    // field of 31 gives 255 and one of 16 gives 16 x 255 / 31 = 131. The zero test is needed
    // because the shift loop looks for a set bit.
    const auto channel = [](unsigned long pixel, unsigned long mask) -> uint8_t {
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1ul))
            ++shift;
        const unsigned long top = mask >> shift;
        return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / top);
    };
    try {
        // Filling with 255 makes the picture opaque, as the loop below writes only the three
        // colours.
        rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
    } catch (...) {
        // The image has no owning object, so it is released by hand before the exception goes on.
        image->f.destroy_image(image);
        throw;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = image->f.get_pixel(image, x, y);
            uint8_t* out = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            out[0] = channel(p, image->red_mask);
            out[1] = channel(p, image->green_mask);
            out[2] = channel(p, image->blue_mask);
        }
    image->f.destroy_image(image);
    width = w;
    height = h;
    return true;
}

} // namespace tav::platform
