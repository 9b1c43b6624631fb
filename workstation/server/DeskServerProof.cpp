#include "workstation/server/DeskServerProof.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskResponse.h"
#include "workstation/server/DeskRouteTable.h"

namespace workstation::server {

std::string DeskTokenProof(std::string_view token, std::string_view nonce)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), token.data(), static_cast<int>(token.size()),
         reinterpret_cast<const unsigned char*>(nonce.data()), nonce.size(), mac, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[mac[i] >> 4]);
        hex.push_back(kHex[mac[i] & 0xF]);
    }
    return hex;
}

bool IsDeskProofNonce(std::string_view nonce)
{
    return nonce.size() >= 32 && nonce.size() <= 128 && std::all_of(nonce.begin(), nonce.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

void RegisterDeskProofRoute(DeskRouteTable& routes, const std::string& token)
{
    routes.Get(kDeskProofPath, [token](const DeskRequest& req, DeskResponse& res) {
        const std::string nonce = req.Param("nonce");
        nlohmann::json body;
        if (req.ParamCount("nonce") != 1 || !IsDeskProofNonce(nonce)) {
            res.status = 400;
            body = {{"error", "the nonce must be 32 to 128 lower-case hex digits"}};
        } else {
            res.status = 200;
            body = {{"proof", DeskTokenProof(token, nonce)}};
        }
        res.SetContent(body.dump(), kJsonType);
    });
}

}  // namespace workstation::server
