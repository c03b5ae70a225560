#include "features/audio/module/qt_media.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>

#include <dlfcn.h>

namespace tolva::media {

namespace {

// Declared here: the backend's library is opened at run time (no build dependency).
struct GstApi {
    using Init = int (*)(int *, char ***, void **);
    using Registry = void *(*)();
    using Lookup = void *(*)(void *, const char *);
    using GetRank = unsigned (*)(void *);
    using SetRank = void (*)(void *, unsigned);
    using Unref = void (*)(void *);
    Init init = nullptr;
    Registry registry = nullptr;
    Lookup lookup = nullptr;
    GetRank getRank = nullptr;
    SetRank setRank = nullptr;
    Unref unref = nullptr;

    explicit GstApi(void *gst)
        : init(reinterpret_cast<Init>(dlsym(gst, "gst_init_check")))
        , registry(reinterpret_cast<Registry>(dlsym(gst, "gst_registry_get")))
        , lookup(reinterpret_cast<Lookup>(dlsym(gst, "gst_registry_lookup_feature")))
        , getRank(reinterpret_cast<GetRank>(dlsym(gst, "gst_plugin_feature_get_rank")))
        , setRank(reinterpret_cast<SetRank>(dlsym(gst, "gst_plugin_feature_set_rank")))
        , unref(reinterpret_cast<Unref>(dlsym(gst, "gst_object_unref")))
    {
    }
    bool complete() const { return init && registry && lookup && getRank && setRank && unref; }
};

// GStreamer picks a decoder by rank, then by name: among MP3 decoders of equal rank the one of
// the libav plugin comes first, and loading that plugin maps the whole codec library and its
// dependencies (about 30 MiB resident that stay for the rest of the run) to decode a few
// seconds of MP3. The mpg123 decoder decodes the same files; it is ranked just above them
// (unless the user ranks it in GST_PLUGIN_FEATURE_RANK).
void preferLightMp3Decoder(const GstApi &gst, void *registry)
{
    if (qEnvironmentVariable("GST_PLUGIN_FEATURE_RANK").contains(QLatin1String("mpg123audiodec")))
        return;
    void *light = gst.lookup(registry, "mpg123audiodec");
    if (!light)
        return;
    unsigned above = gst.getRank(light);
    for (const char *heavy : {"avdec_mp3", "avdec_mp3float"}) {
        if (void *feature = gst.lookup(registry, heavy)) {
            above = std::max(above, gst.getRank(feature) + 1);
            gst.unref(feature);
        }
    }
    gst.setRank(light, above);
    gst.unref(light);
}

// The backend watches every device class it has a provider for; the application uses no camera,
// and the camera provider maps its plugin, libv4l and udev (about 0.7 MiB that stay) and opens
// every video device to list it. A provider ranked none is not started.
void skipCameraDevices(const GstApi &gst, void *registry)
{
    if (void *cameras = gst.lookup(registry, "v4l2deviceprovider")) {
        gst.setRank(cameras, 0);
        gst.unref(cameras);
    }
}

} // namespace

void prepareGStreamer()
{
    if (const QByteArray backend = qgetenv("QT_MEDIA_BACKEND"); !backend.isEmpty() && backend != "gstreamer")
        return;
    // The library the multimedia backend is about to load; initialising it again there is a no-op.
    void *handle = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY);
    if (!handle)
        return;
    const GstApi gst(handle);
    if (gst.complete() && gst.init(nullptr, nullptr, nullptr)) {
        void *registry = gst.registry();
        preferLightMp3Decoder(gst, registry);
        skipCameraDevices(gst, registry);
    }
    // The library stays loaded: GStreamer is never unloaded once initialised.
}

} // namespace tolva::media
