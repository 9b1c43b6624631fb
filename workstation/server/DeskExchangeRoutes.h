#pragma once
// The page's export menu and import picker on the edit window's clip:
//   GET  /api/exchange/formats                         [{id, title, extension, readable}]
//   GET  /api/exchange/export?clip=GUID&format=F[&bom=1]
//        {fileName, mediaType, text, losses:[text]}: the page offers the text as a download
//   POST /api/exchange/read?clip=GUID[&format=F][&name=FILE]   body: the file
//        {entries:[{in, out, inText, outText, soundBite, logNote}], losses:[text]}: nothing saved
//   POST /api/exchange/add   body: {clip, entries:[{in, out, soundBite, logNote}]}
//        {added, revision}: the entries the user kept, after the clip's stored log, in one save
// Errors answer {"error": text} with 400 (bad request or malformed file), 404 (no clip) or
// 409 (the save was refused). The server's guard (host, origin, token) stands before them.

#include "workstation/library/LibraryStore.h"
#include "workstation/server/DeskRouteTable.h"

#include <nlohmann/json.hpp>
#include <string>

namespace workstation::server {

class DeskExchangeRoutes {
public:
    // Borrows the library, which must outlive the routes.
    explicit DeskExchangeRoutes(library::LibraryStore& library) : m_library(library) {}

    void Register(DeskRouteTable& routes);

    struct Answer {
        int status = 200;
        nlohmann::json body;
    };
    Answer Formats() const;
    Answer Export(const std::string& clip, const std::string& format, bool byteOrderMark) const;
    Answer Read(const std::string& clip, const std::string& format, const std::string& fileName,
                const std::string& file) const;
    Answer Add(const std::string& request);

private:
    library::LibraryStore& m_library;
};

}  // namespace workstation::server
