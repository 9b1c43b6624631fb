/*
 * Answers two JSON routes: one proves to the page that the server holds a secret the page also
 * holds, the other hands out sessions. Both handlers share one DeskSessionKeys through the
 * shared_ptr their lambdas capture, so it lives as long as they do. The proof route picks the
 * token or a session's key as the HMAC key and changes nothing. The session route may first retire
 * a session of the previous run, then makes a new one.
 */
#include "workstation/server/DeskServerProof.h"

#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskResponse.h"
#include "workstation/server/DeskRouteTable.h"
#include "workstation/server/DeskSessionKeys.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace workstation::server {

namespace {

void Send(DeskResponse& res, int status, const nlohmann::json& body)
{
    res.status = status;
    res.SetContent(body.dump(), kJsonType);
}

void AnswerProof(const DeskSessionKeys& keys, const DeskRequest& req, DeskResponse& res)
{
    const std::string nonce = req.Param("nonce");
    // The counts refuse a repeated nonce or session. Allowing hex digits alone also keeps a
    // newline out of the nonce, where it would blur the border with the host in the text that is
    // signed.
    if (req.ParamCount("nonce") != 1 || !IsDeskProofNonce(nonce) || req.ParamCount("session") > 1) {
        Send(res, 400, {{"error", "the nonce must be 32 to 128 lower-case hex digits"}});
        return;
    }
    const std::string host = req.Header("Host");
    if (!req.HasParam("session")) {
        Send(res, 200, {{"proof", DeskTokenProof(keys.Token(), nonce, host)}});
        return;
    }
    const std::string session = req.Param("session");
    const DeskSessionKeys::Run run = keys.RunOf(session);
    // A session of the previous run that was already renewed counts as unknown too, so it gets the
    // same 401 as an id that was never made.
    if (run == DeskSessionKeys::Run::unknown) {
        Send(res, 401, {{"error", "no such session: open the address tgedit printed"}, {"session", "unknown"}});
        return;
    }
    Send(res, 200,
         {{"proof", DeskTokenProof(keys.SessionKey(session), nonce, host)},
          {"renew", run == DeskSessionKeys::Run::previous}});
}

}  // namespace

std::string DeskTokenProof(std::string_view secret, std::string_view nonce, std::string_view host)
{
    return DeskSessionKeys::Proof(secret, nonce, host);
}

bool IsDeskProofNonce(std::string_view nonce)
{
    return nonce.size() >= 32 && nonce.size() <= 128 && std::all_of(nonce.begin(), nonce.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The guard has let the request in with one credential or another; which one does not matter.
void RegisterDeskProofRoutes(DeskRouteTable& routes, std::shared_ptr<DeskSessionKeys> keys)
{
    routes.Get(kDeskProofPath, [keys](const DeskRequest& req, DeskResponse& res) { AnswerProof(*keys, req, res); });
    routes.Post(kDeskSessionPath, [keys](const DeskRequest& req, DeskResponse& res) {
        // A session of the last run is renewed once: two renewals racing get one session.
        const std::string auth = req.Header("X-TG-Auth");
        // Without a dot, find gives npos and the whole field is taken as the id.
        const std::string id = auth.substr(0, auth.find('.'));
        // The order matters: a request with the token header skips the session checks, a session
        // of this run passes without being retired, and any other id has to get true from Retire,
        // which also refuses unknown ones.
        if (req.HeaderCount("X-TG-Token") == 0 && keys->RunOf(id) != DeskSessionKeys::Run::current &&
            !keys->Retire(id)) {
            Send(res, 401, {{"error", "the session was renewed already"}});
            return;
        }
        const SessionGrant session = keys->NewSession();
        Send(res, 200, {{"session", session.id}, {"key", session.key}});
    });
}

}  // namespace workstation::server
