#pragma once

#include <QString>

class CWnd;
class IDialogContext;

namespace gre
{
class CGreProject;
}

enum class ImageTextChange
{
    NoTextEffect, // the user was told that the image's effect writes no text
    Unchanged,    // cancelled, or the texts gave the same effect: the image keeps its address
    Changed,      // the project holds the changed effect under the new key
};

// "Change Image Text...": lets the user change the texts of the visible top-level text layers
// of the effect stored under the id, and stores the changed effect under its own key. The
// caller points the image at the new key in one undo unit.
ImageTextChange ChangeImageEffectText(IDialogContext& context, const QString& pipelineId, QString& newKey,
                                      CWnd* parent = nullptr);

// A picture that changes its effect keeps what it says: the texts of the visible top-level text
// layers of its present effect go, in order, into those of the chosen one, which the project then
// also holds under the key of the result. Answers the key to point the picture at: the chosen one
// when there is nothing to carry or the texts are the same.
QString KeepPictureTexts(gre::CGreProject& project, const QString& presentKey, const QString& chosenKey);
