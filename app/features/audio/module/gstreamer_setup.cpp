#include "features/audio/module/qt_media.h"

#include <QByteArray>
#include <QtGlobal>

#include <gst/gst.h>

#include <mutex>

#include <dlfcn.h>

namespace tolva::media {

namespace {

// GStreamer picks a decoder by rank, then by name: among MP3 decoders of equal rank the one of
// the libav plugin comes first, and loading that plugin maps the whole codec library and its
// dependencies (about 30 MiB resident that stay for the rest of the run) to decode a few seconds
// of MP3. The mpg123 decoder decodes the same files; it goes just above the primary rank, above
// any MP3 decoder that its plugin ranks. GStreamer reads GST_PLUGIN_FEATURE_RANK when it starts.
void rankDecoders()
{
    // 257: the primary rank plus one (the variable takes a name or a number, no sum).
    QByteArray ranks = "mpg123audiodec:257";
    // Applied in order: the user's own ranks come last and win.
    if (const QByteArray own = qgetenv("GST_PLUGIN_FEATURE_RANK"); !own.isEmpty())
        ranks += ',' + own;
    qputenv("GST_PLUGIN_FEATURE_RANK", ranks);
}

// The backend watches every device class it has a provider for; the application uses no camera,
// and the camera provider maps its plugin, libv4l and udev (about 0.7 MiB that stay) and opens
// every video device to list it. A provider ranked none is not started. GStreamer applies
// GST_PLUGIN_FEATURE_RANK to elements only, so this one is ranked through its interface, after
// starting GStreamer before the backend does (the backend's own start is then a no-op).
// GStreamer's own declarations, bound when it is needed: linked, it would be mapped with the
// module at the first card sound, which plays without it.
void skipCameraDevices()
{
    void *gst = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!gst)
        return;
#define TOLVA_GST_FUNCTION(name) reinterpret_cast<decltype(&name)>(dlsym(gst, #name))
    const auto init = TOLVA_GST_FUNCTION(gst_init_check);
    const auto registry = TOLVA_GST_FUNCTION(gst_registry_get);
    const auto lookup = TOLVA_GST_FUNCTION(gst_registry_lookup_feature);
    const auto setRank = TOLVA_GST_FUNCTION(gst_plugin_feature_set_rank);
    const auto unref = TOLVA_GST_FUNCTION(gst_object_unref);
#undef TOLVA_GST_FUNCTION
    if (init && registry && lookup && setRank && unref && init(nullptr, nullptr, nullptr)) {
        if (GstPluginFeature *cameras = lookup(registry(), "v4l2deviceprovider")) {
            setRank(cameras, GST_RANK_NONE);
            unref(cameras);
        }
    }
    // The library stays loaded: GStreamer is never unloaded once started.
}

std::once_flag decodersRanked;

} // namespace

void rankGStreamerDecoders()
{
    std::call_once(decodersRanked, rankDecoders);
}

void prepareGStreamer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        rankGStreamerDecoders();
        if (const QByteArray backend = qgetenv("QT_MEDIA_BACKEND"); backend.isEmpty() || backend == "gstreamer")
            skipCameraDevices();
    });
}

} // namespace tolva::media
