/*
 * Sets up and frees what a tOnvifDev owns, while the struct itself stays the caller's. The profile
 * array is shared between threads and is reached here only under profileLock; readers take copies.
 */
#include <stdlib.h>
#include <string.h>

#include "onvif_types.h"

int onvif_dev_record_init(tOnvifDev *dev)
{
    if (!dev)
        return -1;
    pthread_rwlock_init(&dev->profileLock, NULL);
    dev->capa = (tOnvifCapabilities *)calloc(1, sizeof(tOnvifCapabilities));
    dev->subscribeAddr = (char *)calloc(1, ONVIF_ADDR_LEN);
    dev->preset = (tOnvifPresetList *)calloc(1, sizeof(tOnvifPresetList));
    if (!dev->capa || !dev->subscribeAddr || !dev->preset) {
        // The cleanup also frees profile_tn, which is not reset until below, so the caller must
        // pass a zeroed record.
        onvif_dev_record_free(dev);
        return -1;
    }
    dev->profile_tn = NULL;
    dev->profileNum = 0;
    // Needs the login copied in beforehand; a user with an empty password gives 0.
    dev->useWsse = (dev->user[0] && dev->password[0]) ? 1 : 0;
    dev->slowDevice = 0;
    dev->vendorType = ONVIF_VENDOR_NONE;
    dev->sub576Width = 720;
    dev->sub640x480 = 0;
    dev->main2kWidth = dev->main2kHeight = 0;
    dev->main4mWidth = dev->main4mHeight = 0;
    dev->main5mWidth = dev->main5mHeight = 0;
    dev->subscribed = 0;
    return 0;
}

void onvif_dev_record_free(tOnvifDev *dev)
{
    if (!dev)
        return;
    // Must precede the destroy below, as it takes profileLock.
    onvif_dev_clear_profiles(dev);
    free(dev->capa);
    free(dev->subscribeAddr);
    free(dev->preset);
    dev->capa = NULL;
    dev->subscribeAddr = NULL;
    dev->preset = NULL;
    pthread_rwlock_destroy(&dev->profileLock);
}

void onvif_dev_clear_profiles(tOnvifDev *dev)
{
    pthread_rwlock_wrlock(&dev->profileLock);
    // Detached under the lock and freed after it, which keeps the write lock short.
    tOnvifProfile *old = dev->profile_tn;
    dev->profile_tn = NULL;
    dev->profileNum = 0;
    pthread_rwlock_unlock(&dev->profileLock);
    free(old);
}

int onvif_dev_profile_copy(tOnvifDev *dev, int index, tOnvifProfile *out)
{
    int rc = -1;
    pthread_rwlock_rdlock(&dev->profileLock);
    // On failure *out is left untouched.
    if (dev->profile_tn && index >= 0 && index < dev->profileNum) {
        *out = dev->profile_tn[index];
        rc = 0;
    }
    pthread_rwlock_unlock(&dev->profileLock);
    return rc;
}
