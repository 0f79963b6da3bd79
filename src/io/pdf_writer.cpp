/*
 * Collects image paths and layout settings in one shared record and turns them into a PDF. The
 * setters only store values; the images are first opened in WritePdfDocument, which decodes and
 * compresses them, writes numbered objects through PdfWriter while noting their byte offsets, and
 * ends with the cross-reference table built from those offsets. Writing leaves the record as it
 * is, so without a reset the earlier paths and settings carry over into the next document.
 */
#include "io/pdf_writer.h"

#include <libdeflate.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codecs/image_files.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace tav::io {

namespace {

// The defaults give bare pages: no border, and at 72 dpi one pixel is one PDF point.
struct PdfSettings {
    std::vector<std::string> images;
    bool silent = false;
    int32_t dpi = 72;
    bool deleteImages = false;
    int32_t border[4] = {0, 0, 0, 0}; // left, top, right, bottom in image pixels
    int32_t borderColor[3] = {255, 255, 255};
    bool slideShow = false;
    int32_t transition = 0, transitionSeconds = 0, pageSeconds = 0;
};
PdfSettings settings;

// Text too long for the caller's buffer is cut and still terminated. A null buffer or a size of 0
// or less drops the message.
void SetMessage(char* message, int32_t bytes, const char* text)
{
    if (message && bytes > 0)
        std::snprintf(message, static_cast<size_t>(bytes), "%s", text);
}

// The size stays in pixels; the dpi scale is applied only when the page objects are written.
struct Page {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> compressed; // zlib stream of the RGB24 pixels
};

// False makes the caller leave this image out, so one unreadable file does not stop the rest of
// the document.
bool ReadPage(const std::string& path, Page& page)
{
    codecs::FileSource* source = codecs::OpenFileSource(path.c_str());
    if (!source)
        return false;
    int32_t width = 0, height = 0;
    uint8_t* rgb = codecs::ReadImageToRGB(source, &width, &height);
    codecs::CloseSource(source);
    if (!rgb)
        return false;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    bool ok = compressor != nullptr && width > 0 && height > 0;
    if (ok) {
        // The buffer starts at libdeflate's worst-case size so the compressor cannot run out of
        // room, then shrinks to the bytes produced, because its size becomes the stream's /Length.
        page.compressed.resize(libdeflate_zlib_compress_bound(compressor, bytes));
        const size_t written = libdeflate_zlib_compress(compressor, rgb, bytes, page.compressed.data(),
                                                        page.compressed.size());
        page.compressed.resize(written);
        ok = written > 0;
    }
    // Reached on success and failure alike; libdeflate takes a null compressor here as nothing to
    // free.
    libdeflate_free_compressor(compressor);
    platform::GlobalFree(rgb);
    page.width = width;
    page.height = height;
    return ok;
}

// Transition names for the slide-show style number.
const char* TransitionName(int32_t style)
{
    // The position is the style number: 0 gives R, 9 gives Fade, and a number outside 0..9 falls
    // back to R.
    static const char* const kNames[] = {"R",     "Split", "Blinds", "Box",  "Wipe",
                                         "Dissolve", "Glitter", "Fly", "Push", "Fade"};
    return style >= 0 && style < 10 ? kNames[style] : "R";
}

// Every write is checked; the first failure is kept in failed and the rest are skipped.
class PdfWriter {
public:
    explicit PdfWriter(std::FILE* f) : file(f) {}
    // Call this right before an object's text, in ascending object order: the table lists offsets
    // by position, so the first call stands for object 1. A call out of order would point readers
    // at the wrong object.
    int32_t Begin()
    {
        offsets.push_back(Tell());
        return static_cast<int32_t>(offsets.size());
    }
    long Tell() const { return written; }
    void Text(const std::string& s) { Write(s.data(), s.size()); }
    void Bytes(const std::vector<uint8_t>& b) { Write(b.data(), b.size()); }
    std::vector<long> offsets;
    std::FILE* file;
    bool failed = false;

private:
    void Write(const void* data, size_t bytes)
    {
        if (!failed && std::fwrite(data, 1, bytes, file) != bytes)
            failed = true;
        // Counts skipped bytes too, so offsets mean nothing after a failure; such a document is
        // not committed.
        written += static_cast<long>(bytes);
    }
    long written = 0;
};

// Fixed notation, because PDF numbers have no exponent form: 196 / 255 becomes 0.769.
std::string Num(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
}

} // namespace

int32_t ResetPdfDocument()
{
    settings = PdfSettings{};
    return 1;
}

// Only the path is kept, so a missing file goes unnoticed until writing. A path added twice gives
// two pages.
int32_t AddPdfPage(const char* path)
{
    if (!path || !*path)
        return 0;
    settings.images.emplace_back(path);
    return 1;
}

int32_t SetPdfSilent()
{
    settings.silent = true;
    return 1;
}

int32_t SetPdfDpi(int32_t dpi)
{
    // Zero must stay out because the page scale divides by this value.
    if (dpi <= 0)
        return 0;
    settings.dpi = dpi;
    return 1;
}

int32_t DeletePdfSourcesAfterWriting()
{
    settings.deleteImages = true;
    return 1;
}

// One negative side refuses the whole call and the previous border stays.
int32_t SetPdfBorder(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        return 0;
    settings.border[0] = left;
    settings.border[1] = top;
    settings.border[2] = right;
    settings.border[3] = bottom;
    return 1;
}

// Each channel keeps its low 8 bits instead of being clamped: 256 becomes 0 and -1 becomes 255.
int32_t SetPdfBorderColour(int32_t r, int32_t g, int32_t b)
{
    settings.borderColor[0] = r & 0xFF;
    settings.borderColor[1] = g & 0xFF;
    settings.borderColor[2] = b & 0xFF;
    return 1;
}

int32_t SetPdfSlideShow(int32_t transition, int32_t transitionSeconds, int32_t pageSeconds)
{
    settings.slideShow = true;
    settings.transition = transition;
    settings.transitionSeconds = transitionSeconds;
    settings.pageSeconds = pageSeconds;
    return 1;
}

// Layout: one page per readable image, each image drawn at the set resolution inside its border,
// the border filled with the border colour. Objects: 1 catalog, 2 page tree, then per page
// (page, content, image).
int32_t WritePdfDocument(const char* path, int32_t, char* message, int32_t messageBytes)
{
    if (!path || !*path) {
        SetMessage(message, messageBytes, "no output file");
        return 0;
    }
    // Every image is read before the output is opened, so a list with nothing readable leaves the
    // target untouched. The compressed pages are all in memory together.
    std::vector<Page> pages;
    for (const std::string& image : settings.images) {
        Page page;
        if (ReadPage(image, page))
            pages.push_back(std::move(page));
    }
    if (pages.empty()) {
        SetMessage(message, messageBytes, "no readable images");
        return 0;
    }
    // The document is written beside the target and renamed over it only once every byte is on
    // disk, so a failed write leaves no partial document and the listed images stay.
    platform::PendingFile pending;
    if (!platform::OpenBeside(path, pending)) {
        SetMessage(message, messageBytes, "cannot create the file");
        return 0;
    }
    PdfWriter pdf(pending.file);
    // The bytes above 127 in the second comment line mark the file as binary for programs that
    // would otherwise treat it as text.
    pdf.Text("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Points per pixel: 96 dpi gives 0.75.
    const double scale = 72.0 / settings.dpi;
    pdf.Begin();
    pdf.Text(std::string("1 0 obj\n<< /Type /Catalog /Pages 2 0 R") +
             (settings.slideShow ? " /PageMode /FullScreen" : "") + " >>\nendobj\n");
    pdf.Begin();
    std::string kids;
    // Page objects are three numbers apart, so two pages give "3 0 R 6 0 R ". The ids computed in
    // the loop below must follow the same formula.
    for (size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(3 + 3 * i) + " 0 R ";
    pdf.Text("2 0 obj\n<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages.size()) +
             " >>\nendobj\n");
    for (size_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        const int32_t id = static_cast<int32_t>(3 + 3 * i);
        // An 800 x 600 image with borders of 20 at 96 dpi gives (800 + 40) x 0.75 = 630 by (600 +
        // 40) x 0.75 = 480 points.
        const double pageWidth = (page.width + settings.border[0] + settings.border[2]) * scale;
        const double pageHeight = (page.height + settings.border[1] + settings.border[3]) * scale;
        pdf.Begin();
        std::string pageObject = std::to_string(id) + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                                 Num(pageWidth) + " " + Num(pageHeight) + "] /Contents " + std::to_string(id + 1) +
                                 " 0 R /Resources << /XObject << /Im0 " + std::to_string(id + 2) + " 0 R >> >>";
        if (settings.slideShow)
            pageObject += " /Dur " + std::to_string(settings.pageSeconds) + " /Trans << /S /" +
                          TransitionName(settings.transition) + " /D " + std::to_string(settings.transitionSeconds) +
                          " >>";
        pdf.Text(pageObject + " >>\nendobj\n");
        // First the whole page is filled with the border colour, then the image, a unit square in
        // PDF, is stretched and moved over it: 600 x 450 at (15, 15) in the example above. PDF
        // measures from the bottom left, so the bottom border is the vertical offset.
        const std::string content = "q " + Num(settings.borderColor[0] / 255.0) + " " +
                                    Num(settings.borderColor[1] / 255.0) + " " + Num(settings.borderColor[2] / 255.0) +
                                    " rg 0 0 " + Num(pageWidth) + " " + Num(pageHeight) + " re f Q\nq " +
                                    Num(page.width * scale) + " 0 0 " + Num(page.height * scale) + " " +
                                    Num(settings.border[0] * scale) + " " + Num(settings.border[3] * scale) +
                                    " cm /Im0 Do Q\n";
        pdf.Begin();
        pdf.Text(std::to_string(id + 1) + " 0 obj\n<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                 content + "endstream\nendobj\n");
        pdf.Begin();
        pdf.Text(std::to_string(id + 2) + " 0 obj\n<< /Type /XObject /Subtype /Image /Width " +
                 std::to_string(page.width) + " /Height " + std::to_string(page.height) +
                 " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
                 std::to_string(page.compressed.size()) + " >>\nstream\n");
        pdf.Bytes(page.compressed);
        // The newline before endstream is not part of the /Length given above.
        pdf.Text("\nendstream\nendobj\n");
    }
    // Must be taken before the table is written, since startxref has to hold the offset of the
    // xref keyword.
    const long xref = pdf.Tell();
    // One entry more than the objects, for the free entry 0: two pages make 8 objects and a count
    // of 9.
    std::string table = "xref\n0 " + std::to_string(pdf.offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (long offset : pdf.offsets) {
        char line[24];
        // Each entry must be exactly 20 bytes, including the space before the newline, because
        // readers find entries by multiplying.
        std::snprintf(line, sizeof line, "%010ld 00000 n \n", offset);
        table += line;
    }
    pdf.Text(table + "trailer\n<< /Size " + std::to_string(pdf.offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n");
    const bool ok = !pdf.failed && platform::CommitBeside(pending, path);
    if (ok && settings.deleteImages)
        for (const std::string& image : settings.images)
            std::remove(image.c_str());
    SetMessage(message, messageBytes, ok ? "PDF written" : "write error");
    return ok ? 1 : 0;
}

} // namespace tav::io
