/*
 * Holds the credentials between two calls. Init checks and stores them, MakeToken without input
 * makes the NEGOTIATE and records that it went out, and a later call with the decoded challenge
 * makes the AUTHENTICATE.
 */
#include "mail/NtlmHelper.h"

#include "base/AnsiCodePage.h"
#include "base/Base64.h"
#include "platform/net/NtlmMessages.h"
#include "platform/net/NtlmResponses.h"

bool CNtlmHelper::Init(const QString& domain, const QString& user, const QString& password)
{
    // The hash is computed only to learn whether it can be; on failure the stored credentials stay
    // unchanged.
    if (NtlmResponses::NtOwfV2(user, domain, password).isEmpty())
        return false;
    m_domain = domain;
    m_user = user;
    m_password = password;
    m_negotiated = false;
    return true;
}

bool CNtlmHelper::MakeToken(const QByteArray& input, int* done)
{
    if (input.isEmpty())
    {
        m_token = NtlmMessages::MakeNegotiate();
        m_negotiated = true;
        if (done)
            *done = 0;
        return true;
    }
    NtlmChallenge challenge;
    // A challenge before any NEGOTIATE is refused.
    if (!m_negotiated || !NtlmMessages::ParseChallenge(input, &challenge))
        return false;
    const QByteArray clientChallenge = NtlmResponses::RandomClientChallenge();
    const QByteArray answer =
        clientChallenge.isEmpty()
            ? QByteArray()
            : NtlmMessages::MakeAuthenticate(challenge, m_domain, m_user, m_password, clientChallenge,
                                             NtlmResponses::CurrentFileTime());
    // On failure m_token keeps its earlier token.
    if (answer.isEmpty())
        return false;
    m_token = answer;
    if (done)
        *done = 1;
    return true;
}

QByteArray CNtlmHelper::DecodeChallenge(const QString& text)
{
    // The reply text is turned into code-page bytes before the Base64 decoding.
    return DecodeBase64Bytes(AnsiCodePage::FromText(text));
}
