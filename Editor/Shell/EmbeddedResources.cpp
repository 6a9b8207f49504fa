/*
 * Draws the brush pictures in code, encodes them as PNG and stores them, with an XRC document
 * naming them, in wxWidgets' memory file system, from which the resource system loads them. The
 * order matters: the PNG handler comes before the encoding, and the memory handler and the stored
 * files before the load.
 */
#include "Editor/Shell/EmbeddedResources.h"

#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/xrc/xmlres.h>

#include <memory>
#include <string>

namespace {

// Part of the stored names and of the paths inside the XRC document, which have to agree for the
// pictures to be found.
constexpr const char* Folder = "vqeditor-resources";

// A 16 x 16 picture of cells x cells dark squares of the side, evenly spread over a transparent
// field.
wxImage BrushPicture(int cells, int side)
{
    wxImage image(16, 16);
    image.InitAlpha();
    // InitAlpha leaves a new image opaque, so the field is cleared before the squares are drawn.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.SetAlpha(x, y, 0);
    // Three cells of side 4 give a step of (16 - 4) / 2 = 6, with squares starting at 0, 6 and 12.
    // Five of side 2 give 14 / 4 = 3 in whole numbers, starting at 0 to 12. A single cell of side
    // 8 is centred, starting at 4; the test also avoids dividing by zero.
    const int step = cells > 1 ? (16 - side) / (cells - 1) : 0;
    const int first = cells > 1 ? 0 : (16 - side) / 2;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const int px = first + i * step + x, py = first + j * step + y;
                    image.SetRGB(px, py, 0x30, 0x30, 0x30);
                    image.SetAlpha(px, py, 0xFF);
                }
    return image;
}

void AddPng(const wxString& name, const wxImage& image)
{
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    // The memory file system copies the bytes, so the local string may go afterwards.
    wxMemoryFSHandler::AddFileWithMimeType(wxString(Folder) + "/" + name, bytes.data(), bytes.size(), "image/png");
}

} // namespace

bool InitEmbeddedResources()
{
    // The static's initialiser runs at the first call; later calls return the stored result, a
    // failure included.
    static const bool loaded = [] {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // The memory file system, installed once.
        wxMemoryFSHandler::AddFile("vqeditor-probe", "x");
        // Files can be added without a handler, but opening one needs it. The probe therefore
        // shows whether a memory handler is already installed, and a second is not added.
        bool present = false;
        {
            wxFileSystem files;
            std::unique_ptr<wxFSFile> probe(files.OpenFile("memory:vqeditor-probe"));
            present = probe != nullptr;
        }
        wxMemoryFSHandler::RemoveFile("vqeditor-probe");
        if (!present)
            wxFileSystem::AddHandler(new wxMemoryFSHandler);

        AddPng("Icons_Brush-small.png", BrushPicture(1, 8));
        AddPng("Icons_Brush-medium.png", BrushPicture(3, 4));
        AddPng("Icons_Brush-large.png", BrushPicture(5, 2));
        const std::string document = std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                                 "<resource version=\"2.3.0.1\">\n") +
                                     "<object class=\"wxBitmap\" name=\"IconBrushSmall\">memory:" + Folder +
                                     "/Icons_Brush-small.png</object>\n"
                                     "<object class=\"wxBitmap\" name=\"IconBrushMedium\">memory:" +
                                     Folder + "/Icons_Brush-medium.png</object>\n"
                                              "<object class=\"wxBitmap\" name=\"IconBrushLarge\">memory:" +
                                     Folder + "/Icons_Brush-large.png</object>\n</resource>\n";
        wxMemoryFSHandler::AddFileWithMimeType(wxString(Folder) + "/resources.xrc", document.data(), document.size(),
                                               "text/xml");
        wxXmlResource::Get()->InitAllHandlers();
        return wxXmlResource::Get()->Load(wxString("memory:") + Folder + "/resources.xrc");
    }();
    return loaded;
}
