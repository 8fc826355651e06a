#include "Forms.h"

#include <QVariant>

namespace vcl {

namespace {

constexpr const char* kTag = "Tag";

}  // namespace

int Tag(const QObject* control) { return control->property(kTag).toInt(); }

void SetTag(QObject* control, int tag) { control->setProperty(kTag, tag); }

}  // namespace vcl
