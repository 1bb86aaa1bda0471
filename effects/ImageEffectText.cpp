/*
 * Lets the user change the texts of an image effect, or carry them over to another effect, without
 * touching the stored one. Both functions work on a clone, pair the visible top-level text layers
 * by their order in the root group, and store the result under its own hash key. VisibleTextLayers
 * returns pointers into the pipeline it is given, so they stay valid only while that pipeline
 * lives.
 */
#include "effects/ImageEffectText.h"

#include "dialogs/DialogContext.h"
#include "effects/DlgImageEffectSetText.h"
#include "gre/GreLayerText.h"
#include "gre/GreProject.h"
#include "ndb/NdbNewsletter.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinApp.h"

#include <algorithm>

namespace
{
constexpr quint32 NoTextEffectText = 15037;

std::vector<gre::CGreLayerText*> VisibleTextLayers(const gre::CGrePipeline& pipeline)
{
    std::vector<gre::CGreLayerText*> layers;
    for (const auto& layer : pipeline.GetRootGroup().GetLayers())
    {
        auto* text = dynamic_cast<gre::CGreLayerText*>(layer.get());
        if (text && text->IsVisible())
            layers.push_back(text);
    }
    return layers;
}
} // namespace

ImageTextChange ChangeImageEffectText(IDialogContext& context, const QString& pipelineId, QString& newKey,
                                      CWnd* parent)
{
    ndb::CNdbNewsletter* newsletter = context.GetCurrentNewsletter();
    const gre::CGrePipeline* stored = newsletter ? newsletter->Project().GetPipeline(pipelineId) : nullptr;
    std::unique_ptr<gre::CGrePipeline> copy = stored ? stored->Clone() : nullptr;
    const std::vector<gre::CGreLayerText*> layers =
        copy ? VisibleTextLayers(*copy) : std::vector<gre::CGreLayerText*>();
    // No newsletter, no stored effect and no visible text layer all lead to the same message and
    // NoTextEffect.
    if (layers.empty())
    {
        AfxMessageBox(LoadAppString(NoTextEffectText), MB_OK);
        return ImageTextChange::NoTextEffect;
    }
    CDlgImageEffectSetText dialog(parent);
    dialog.m_count = int(layers.size());
    // Every layer counts in m_count, but only the first RowCount get a row; when there are more
    // layers than rows, the rest keep their text.
    const std::size_t shown = std::min<std::size_t>(layers.size(), CDlgImageEffectSetText::RowCount);
    for (std::size_t row = 0; row < shown; ++row)
        dialog.m_texts[row] = layers[row]->GetText();
    // After Cancel nothing is stored, even when the copy's key differs from the stored one.
    if (dialog.DoModal() != IDOK)
        return ImageTextChange::Unchanged;
    for (std::size_t row = 0; row < shown; ++row)
        layers[row]->SetText(dialog.m_texts[row]);
    const QString key = copy->GetHashKey();
    // Texts that give back the same key leave the effect unchanged, and the copy is dropped.
    if (key == pipelineId)
        return ImageTextChange::Unchanged;
    {
        // Stored under the document's write lock; newKey is set only on this path.
        const auto lock = context.WriteDocument();
        newsletter->Project().SetPipeline(key, std::move(copy));
    }
    newKey = key;
    return ImageTextChange::Changed;
}

QString KeepPictureTexts(gre::CGreProject& project, const QString& presentKey, const QString& chosenKey)
{
    const gre::CGrePipeline* present = presentKey.isEmpty() ? nullptr : project.GetPipeline(presentKey);
    const gre::CGrePipeline* chosen = project.GetPipeline(chosenKey);
    // An empty present key, a missing effect, or the same effect on both sides all return the
    // chosen key.
    if (!present || !chosen || present == chosen)
        return chosenKey;
    const std::vector<gre::CGreLayerText*> own = VisibleTextLayers(*present);
    std::unique_ptr<gre::CGrePipeline> copy = chosen->Clone();
    const std::vector<gre::CGreLayerText*> layers = VisibleTextLayers(*copy);
    // Texts pair by position up to the shorter list; for example, 3 present texts and 2 chosen
    // ones carry over the first two.
    for (std::size_t i = 0; i < std::min(own.size(), layers.size()); ++i)
        layers[i]->SetText(own[i]->GetText());
    const QString key = copy->GetHashKey();
    // Texts that are already the same give back chosenKey, and an effect already stored under the
    // new key is reused, not replaced.
    if (key != chosenKey && !project.GetPipeline(key))
        project.SetPipeline(key, std::move(copy));
    return key;
}
