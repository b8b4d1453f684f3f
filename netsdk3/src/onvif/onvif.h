/* Interface header of the ONVIF client and of the test device, in the annotated format
   that soapcpp2 turns into serializers, client calls and a server dispatcher.

   It declares only the operations and the parts of the ONVIF types this client reads or
   writes; elements it leaves out are skipped on input. Element order inside every
   structure follows the ONVIF schema sequences, so requests that copy a configuration
   back (imaging settings, encoder configurations, OSDs) stay valid on strict devices.

   Two vendor extensions that cameras in the field send are kept on purpose: the media
   1.0 video encoding accepts the value H265, and the extension elements of an encoder
   configuration are read as literal XML (the <ExtVEncoding> element). */

//gsoap wsse  schema namespace: http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd
//gsoap wsse  schema elementForm: qualified
//gsoap wsse  schema attributeForm: unqualified
//gsoap wsu   schema namespace: http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd
//gsoap wsu   schema elementForm: qualified
//gsoap wsu   schema attributeForm: unqualified

//gsoap tt    schema namespace: http://www.onvif.org/ver10/schema
//gsoap tt    schema elementForm: qualified
//gsoap tt    schema attributeForm: unqualified

//gsoap tds   service name: Device
//gsoap tds   service style: document
//gsoap tds   service encoding: literal
//gsoap tds   service namespace: http://www.onvif.org/ver10/device/wsdl
//gsoap tds   schema namespace: http://www.onvif.org/ver10/device/wsdl
//gsoap tds   schema elementForm: qualified
//gsoap tds   schema attributeForm: unqualified

//gsoap trt   service name: Media
//gsoap trt   service style: document
//gsoap trt   service encoding: literal
//gsoap trt   service namespace: http://www.onvif.org/ver10/media/wsdl
//gsoap trt   schema namespace: http://www.onvif.org/ver10/media/wsdl
//gsoap trt   schema elementForm: qualified
//gsoap trt   schema attributeForm: unqualified

//gsoap tr2   service name: Media2
//gsoap tr2   service style: document
//gsoap tr2   service encoding: literal
//gsoap tr2   service namespace: http://www.onvif.org/ver20/media/wsdl
//gsoap tr2   schema namespace: http://www.onvif.org/ver20/media/wsdl
//gsoap tr2   schema elementForm: qualified
//gsoap tr2   schema attributeForm: unqualified

//gsoap timg  service name: Imaging
//gsoap timg  service style: document
//gsoap timg  service encoding: literal
//gsoap timg  service namespace: http://www.onvif.org/ver20/imaging/wsdl
//gsoap timg  schema namespace: http://www.onvif.org/ver20/imaging/wsdl
//gsoap timg  schema elementForm: qualified
//gsoap timg  schema attributeForm: unqualified


typedef char *xsd__anyURI;
typedef char *xsd__token;
typedef char *xsd__duration;
typedef char *xsd__string;
typedef char *tt__ReferenceToken;
typedef char *tt__Name;

/* ---------------------------------------------------------------- WS-Security */

struct _wsse__Password
{
    char *__item;
    @char *Type;
};

struct wsse__EncodedString
{
    char *__item;
    @char *EncodingType;
};

struct _wsse__UsernameToken
{
    char *wsse__Username;
    struct _wsse__Password *wsse__Password 0;
    struct wsse__EncodedString *wsse__Nonce 0;
    char *wsu__Created 0;
};

struct _wsse__Security
{
    struct _wsse__UsernameToken *wsse__UsernameToken 0;
};

struct SOAP_ENV__Header
{
    mustUnderstand struct _wsse__Security *wsse__Security 0;
};

/* ---------------------------------------------------------------- common types */

enum xsd__boolean { xsd__boolean__false_, xsd__boolean__true_ };

struct tt__IntRange { int Min; int Max; };
struct tt__FloatRange { float Min; float Max; };
struct tt__VideoResolution { int Width; int Height; };
struct tt__VideoResolution2 { int Width; int Height; };
struct tt__IntRectangle { @int x; @int y; @int width; @int height; };
struct tt__Rectangle { @float *bottom; @float *top; @float *right; @float *left; };
struct tt__Vector { @float *x; @float *y; };

enum tt__IPType { tt__IPType__IPv4, tt__IPType__IPv6 };

struct tt__IPAddress
{
    enum tt__IPType Type;
    char *IPv4Address 0;
    char *IPv6Address 0;
};

struct tt__MulticastConfiguration
{
    struct tt__IPAddress *Address 1;
    int Port;
    int TTL;
    enum xsd__boolean AutoStart;
};

/* ---------------------------------------------------------------- device service */

enum tt__CapabilityCategory
{
    tt__CapabilityCategory__All,
    tt__CapabilityCategory__Analytics,
    tt__CapabilityCategory__Device,
    tt__CapabilityCategory__Events,
    tt__CapabilityCategory__Imaging,
    tt__CapabilityCategory__Media,
    tt__CapabilityCategory__PTZ
};

struct tt__AnalyticsCapabilities
{
    xsd__anyURI XAddr 1;
    enum xsd__boolean RuleSupport;
    enum xsd__boolean AnalyticsModuleSupport;
};

struct tt__DeviceCapabilities
{
    xsd__anyURI XAddr 1;
};

struct tt__EventCapabilities
{
    xsd__anyURI XAddr 1;
    enum xsd__boolean WSSubscriptionPolicySupport;
    enum xsd__boolean WSPullPointSupport;
    enum xsd__boolean WSPausableSubscriptionManagerInterfaceSupport;
};

struct tt__ImagingCapabilities
{
    xsd__anyURI XAddr 1;
};

struct tt__RealTimeStreamingCapabilities
{
    enum xsd__boolean *RTPMulticast 0;
    enum xsd__boolean *RTP_USCORETCP 0;
    enum xsd__boolean *RTP_USCORERTSP_USCORETCP 0;
};

struct tt__MediaCapabilities
{
    xsd__anyURI XAddr 1;
    struct tt__RealTimeStreamingCapabilities *StreamingCapabilities 1;
};

struct tt__PTZCapabilities
{
    xsd__anyURI XAddr 1;
};

struct tt__Capabilities
{
    struct tt__AnalyticsCapabilities *Analytics 0;
    struct tt__DeviceCapabilities *Device 0;
    struct tt__EventCapabilities *Events 0;
    struct tt__ImagingCapabilities *Imaging 0;
    struct tt__MediaCapabilities *Media 0;
    struct tt__PTZCapabilities *PTZ 0;
};

struct _tds__GetCapabilities
{
    int __sizeCategory 0;
    enum tt__CapabilityCategory *Category 0;
};

struct _tds__GetCapabilitiesResponse
{
    struct tt__Capabilities *Capabilities 0;
};

struct tt__OnvifVersion { int Major; int Minor; };

struct tds__Service
{
    xsd__anyURI Namespace 1;
    xsd__anyURI XAddr 1;
    struct tt__OnvifVersion *Version 0;
};

struct _tds__GetServices
{
    enum xsd__boolean IncludeCapability;
};

struct _tds__GetServicesResponse
{
    int __sizeService 0;
    struct tds__Service *Service 0;
};

struct _tds__GetDeviceInformation { };

struct _tds__GetDeviceInformationResponse
{
    char *Manufacturer 0;
    char *Model 0;
    char *FirmwareVersion 0;
    char *SerialNumber 0;
    char *HardwareId 0;
};

struct tt__HostnameInformation
{
    enum xsd__boolean FromDHCP;
    xsd__token Name 0;
};

struct _tds__GetHostname { };

struct _tds__GetHostnameResponse
{
    struct tt__HostnameInformation *HostnameInformation 0;
};

enum tt__SetDateTimeType { tt__SetDateTimeType__Manual, tt__SetDateTimeType__NTP };

struct tt__TimeZone { xsd__token TZ 1; };
struct tt__Time { int Hour; int Minute; int Second; };
struct tt__Date { int Year; int Month; int Day; };

struct tt__DateTime
{
    struct tt__Time *Time 1;
    struct tt__Date *Date 1;
};

struct tt__SystemDateTime
{
    enum tt__SetDateTimeType DateTimeType;
    enum xsd__boolean DaylightSavings;
    struct tt__TimeZone *TimeZone 0;
    struct tt__DateTime *UTCDateTime 0;
    struct tt__DateTime *LocalDateTime 0;
};

struct _tds__SetSystemDateAndTime
{
    enum tt__SetDateTimeType DateTimeType;
    enum xsd__boolean DaylightSavings;
    struct tt__TimeZone *TimeZone 0;
    struct tt__DateTime *UTCDateTime 0;
};

struct _tds__SetSystemDateAndTimeResponse { };

struct _tds__GetSystemDateAndTime { };

struct _tds__GetSystemDateAndTimeResponse
{
    struct tt__SystemDateTime *SystemDateAndTime 1;
};

/* ---------------------------------------------------------------- profile parts */

struct tt__VideoSourceConfiguration
{
    tt__Name Name 1;
    int UseCount;
    tt__ReferenceToken SourceToken 1;
    struct tt__IntRectangle *Bounds 1;
    @tt__ReferenceToken token 1;
};

struct tt__AudioSourceConfiguration
{
    tt__Name Name 1;
    int UseCount;
    tt__ReferenceToken SourceToken 1;
    @tt__ReferenceToken token 1;
};

/* H265 is not in the standard's list; cameras that encode HEVC report it here. */
enum tt__VideoEncoding
{
    tt__VideoEncoding__JPEG,
    tt__VideoEncoding__MPEG4,
    tt__VideoEncoding__H264,
    tt__VideoEncoding__H265
};

struct tt__VideoRateControl
{
    int FrameRateLimit;
    int EncodingInterval;
    int BitrateLimit;
};

enum tt__Mpeg4Profile { tt__Mpeg4Profile__SP, tt__Mpeg4Profile__ASP };

struct tt__Mpeg4Configuration
{
    int GovLength;
    enum tt__Mpeg4Profile Mpeg4Profile;
};

enum tt__H264Profile
{
    tt__H264Profile__Baseline,
    tt__H264Profile__Main,
    tt__H264Profile__Extended,
    tt__H264Profile__High
};

struct tt__H264Configuration
{
    int GovLength;
    enum tt__H264Profile H264Profile;
};

struct tt__VideoEncoderConfiguration
{
    tt__Name Name 1;
    int UseCount;
    enum tt__VideoEncoding Encoding;
    struct tt__VideoResolution *Resolution 1;
    float Quality;
    struct tt__VideoRateControl *RateControl 0;
    struct tt__Mpeg4Configuration *MPEG4 0;
    struct tt__H264Configuration *H264 0;
    struct tt__MulticastConfiguration *Multicast 1;
    xsd__duration SessionTimeout 1;
    int __size 0;
    _XML *__any 0;
    @tt__ReferenceToken token 1;
};

enum tt__AudioEncoding { tt__AudioEncoding__G711, tt__AudioEncoding__G726, tt__AudioEncoding__AAC };

struct tt__AudioEncoderConfiguration
{
    tt__Name Name 1;
    int UseCount;
    enum tt__AudioEncoding *Encoding 0;
    int Bitrate;
    int SampleRate;
    struct tt__MulticastConfiguration *Multicast 1;
    xsd__duration SessionTimeout 1;
    @tt__ReferenceToken token 1;
};

struct tt__VideoAnalyticsConfiguration
{
    tt__Name Name 1;
    int UseCount;
    @tt__ReferenceToken token 1;
};

struct tt__Space2DDescription
{
    xsd__anyURI URI 1;
    struct tt__FloatRange *XRange 1;
    struct tt__FloatRange *YRange 1;
};

struct tt__Space1DDescription
{
    xsd__anyURI URI 1;
    struct tt__FloatRange *XRange 1;
};

struct tt__PanTiltLimits { struct tt__Space2DDescription *Range 1; };
struct tt__ZoomLimits { struct tt__Space1DDescription *Range 1; };

struct tt__PTZConfiguration
{
    tt__Name Name 1;
    int UseCount;
    tt__ReferenceToken NodeToken 1;
    struct tt__PanTiltLimits *PanTiltLimits 0;
    struct tt__ZoomLimits *ZoomLimits 0;
    @tt__ReferenceToken token 1;
};

struct tt__MetadataConfiguration
{
    tt__Name Name 1;
    int UseCount;
    @tt__ReferenceToken token 1;
};

struct tt__AudioOutputConfiguration
{
    tt__Name Name 1;
    int UseCount;
    tt__ReferenceToken OutputToken 1;
    int OutputLevel;
    @tt__ReferenceToken token 1;
};

struct tt__AudioDecoderConfiguration
{
    tt__Name Name 1;
    int UseCount;
    @tt__ReferenceToken token 1;
};

struct tt__ProfileExtension
{
    struct tt__AudioOutputConfiguration *AudioOutputConfiguration 0;
    struct tt__AudioDecoderConfiguration *AudioDecoderConfiguration 0;
};

struct tt__Profile
{
    tt__Name Name 1;
    struct tt__VideoSourceConfiguration *VideoSourceConfiguration 0;
    struct tt__AudioSourceConfiguration *AudioSourceConfiguration 0;
    struct tt__VideoEncoderConfiguration *VideoEncoderConfiguration 0;
    struct tt__AudioEncoderConfiguration *AudioEncoderConfiguration 0;
    struct tt__VideoAnalyticsConfiguration *VideoAnalyticsConfiguration 0;
    struct tt__PTZConfiguration *PTZConfiguration 0;
    struct tt__MetadataConfiguration *MetadataConfiguration 0;
    struct tt__ProfileExtension *Extension 0;
    @tt__ReferenceToken token 1;
    @enum xsd__boolean *fixed 0;
};

/* ---------------------------------------------------------------- media 1.0 */

struct _trt__GetProfiles { };

struct _trt__GetProfilesResponse
{
    int __sizeProfiles 0;
    struct tt__Profile *Profiles 0;
};

/* single-profile read; the test device serves it to standard clients */
struct _trt__GetProfile
{
    tt__ReferenceToken ProfileToken 1;
};

struct _trt__GetProfileResponse
{
    struct tt__Profile *Profile 0;
};

enum tt__StreamType { tt__StreamType__RTP_Unicast, tt__StreamType__RTP_Multicast };
enum tt__TransportProtocol
{
    tt__TransportProtocol__UDP,
    tt__TransportProtocol__TCP,
    tt__TransportProtocol__RTSP,
    tt__TransportProtocol__HTTP
};

struct tt__Transport
{
    enum tt__TransportProtocol Protocol;
};

struct tt__StreamSetup
{
    enum tt__StreamType Stream;
    struct tt__Transport *Transport 1;
};

struct tt__MediaUri
{
    xsd__anyURI Uri 1;
    enum xsd__boolean InvalidAfterConnect;
    enum xsd__boolean InvalidAfterReboot;
    xsd__duration Timeout 1;
};

struct _trt__GetStreamUri
{
    struct tt__StreamSetup *StreamSetup 1;
    tt__ReferenceToken ProfileToken 1;
};

struct _trt__GetStreamUriResponse
{
    struct tt__MediaUri *MediaUri 0;
};

struct _trt__GetSnapshotUri
{
    tt__ReferenceToken ProfileToken 1;
};

struct _trt__GetSnapshotUriResponse
{
    struct tt__MediaUri *MediaUri 0;
};

struct tt__H264Options
{
    int __sizeResolutionsAvailable 1;
    struct tt__VideoResolution *ResolutionsAvailable 1;
    struct tt__IntRange *GovLengthRange 1;
    struct tt__IntRange *FrameRateRange 1;
    struct tt__IntRange *EncodingIntervalRange 1;
    int __sizeH264ProfilesSupported 1;
    enum tt__H264Profile *H264ProfilesSupported 1;
};

struct tt__VideoEncoderConfigurationOptions
{
    struct tt__IntRange *QualityRange 1;
    struct tt__H264Options *H264 0;
};

struct _trt__GetVideoEncoderConfigurationOptions
{
    tt__ReferenceToken ConfigurationToken 0;
    tt__ReferenceToken ProfileToken 0;
};

struct _trt__GetVideoEncoderConfigurationOptionsResponse
{
    struct tt__VideoEncoderConfigurationOptions *Options 0;
};

struct _trt__GetVideoEncoderConfiguration
{
    tt__ReferenceToken ConfigurationToken 1;
};

struct _trt__GetVideoEncoderConfigurationResponse
{
    struct tt__VideoEncoderConfiguration *Configuration 0;
};

struct _trt__SetVideoEncoderConfiguration
{
    struct tt__VideoEncoderConfiguration *Configuration 1;
    enum xsd__boolean ForcePersistence;
};

struct _trt__SetVideoEncoderConfigurationResponse { };

/* OSD types (shared by media 1.0 and media2) */

struct tt__OSDReference
{
    tt__ReferenceToken __item;
};

enum tt__OSDType { tt__OSDType__Text, tt__OSDType__Image, tt__OSDType__Extended };

struct tt__OSDPosConfiguration
{
    char *Type 1;
    struct tt__Vector *Pos 0;
};

struct tt__OSDTextConfiguration
{
    char *Type 1;
    char *DateFormat 0;
    char *TimeFormat 0;
    int *FontSize 0;
    char *PlainText 0;
    @enum xsd__boolean *IsPersistentText 0;
};

struct tt__OSDConfiguration
{
    struct tt__OSDReference *VideoSourceConfigurationToken 1;
    enum tt__OSDType Type;
    struct tt__OSDPosConfiguration *Position 1;
    struct tt__OSDTextConfiguration *TextString 0;
    @tt__ReferenceToken token 1;
};

struct _trt__GetOSDs
{
    tt__ReferenceToken ConfigurationToken 0;
};

struct _trt__GetOSDsResponse
{
    int __sizeOSDs 0;
    struct tt__OSDConfiguration *OSDs 0;
};

struct _trt__SetOSD
{
    struct tt__OSDConfiguration *OSD 1;
};

struct _trt__SetOSDResponse { };

struct _trt__SetSynchronizationPoint
{
    tt__ReferenceToken ProfileToken 1;
};

struct _trt__SetSynchronizationPointResponse { };

/* ---------------------------------------------------------------- media2 */

struct tt__VideoRateControl2
{
    float FrameRateLimit;
    int BitrateLimit;
    @enum xsd__boolean *ConstantBitRate 0;
};

struct tt__VideoEncoder2Configuration
{
    tt__Name Name 1;
    int UseCount;
    char *Encoding 1;
    struct tt__VideoResolution2 *Resolution 1;
    struct tt__VideoRateControl2 *RateControl 0;
    struct tt__MulticastConfiguration *Multicast 0;
    float Quality;
    @tt__ReferenceToken token 1;
    @int *GovLength 0;
    @char *Profile 0;
};

struct tt__VideoEncoder2ConfigurationOptions
{
    char *Encoding 1;
    struct tt__FloatRange *QualityRange 1;
    int __sizeResolutionsAvailable 1;
    struct tt__VideoResolution2 *ResolutionsAvailable 1;
    struct tt__IntRange *BitrateRange 1;
    @char *GovLengthRange 0;
    @char *FrameRatesSupported 0;
    @char *ProfilesSupported 0;
    @enum xsd__boolean *ConstantBitRateSupported 0;
};

struct tr2__ConfigurationSet
{
    struct tt__VideoSourceConfiguration *VideoSource 0;
    struct tt__AudioSourceConfiguration *AudioSource 0;
    struct tt__VideoEncoder2Configuration *VideoEncoder 0;
};

struct tr2__MediaProfile
{
    tt__Name Name 1;
    struct tr2__ConfigurationSet *Configurations 0;
    @tt__ReferenceToken token 1;
    @enum xsd__boolean *fixed 0;
};

struct _tr2__GetProfiles
{
    tt__ReferenceToken Token 0;
    int __sizeType 0;
    char **Type 0;
};

struct _tr2__GetProfilesResponse
{
    int __sizeProfiles 0;
    struct tr2__MediaProfile *Profiles 0;
};

/* media2 names its configuration requests by one shared type */
struct tr2__GetConfiguration
{
    tt__ReferenceToken ConfigurationToken 0;
    tt__ReferenceToken ProfileToken 0;
};

typedef struct tr2__GetConfiguration _tr2__GetVideoEncoderConfigurationOptions;
typedef struct tr2__GetConfiguration _tr2__GetVideoEncoderConfigurations;

struct _tr2__GetVideoEncoderConfigurationOptionsResponse
{
    int __sizeOptions 0;
    struct tt__VideoEncoder2ConfigurationOptions *Options 0;
};

struct _tr2__GetVideoEncoderConfigurationsResponse
{
    int __sizeConfigurations 0;
    struct tt__VideoEncoder2Configuration *Configurations 0;
};

struct _tr2__SetVideoEncoderConfiguration
{
    struct tt__VideoEncoder2Configuration *Configuration 1;
};

struct tr2__SetConfigurationResponse { };
typedef struct tr2__SetConfigurationResponse _tr2__SetVideoEncoderConfigurationResponse;
typedef struct tr2__SetConfigurationResponse _tr2__SetOSDResponse;
typedef struct tr2__SetConfigurationResponse _tr2__SetSynchronizationPointResponse;

struct _tr2__GetOSDs
{
    tt__ReferenceToken OSDToken 0;
    tt__ReferenceToken ConfigurationToken 0;
};

struct _tr2__GetOSDsResponse
{
    int __sizeOSDs 0;
    struct tt__OSDConfiguration *OSDs 0;
};

struct _tr2__SetOSD
{
    struct tt__OSDConfiguration *OSD 1;
};

struct _tr2__SetSynchronizationPoint
{
    tt__ReferenceToken ProfileToken 1;
};

/* ---------------------------------------------------------------- imaging */

enum tt__BacklightCompensationMode { tt__BacklightCompensationMode__OFF, tt__BacklightCompensationMode__ON };
enum tt__ExposureMode { tt__ExposureMode__AUTO, tt__ExposureMode__MANUAL };
enum tt__ExposurePriority { tt__ExposurePriority__LowNoise, tt__ExposurePriority__FrameRate };
enum tt__AutoFocusMode { tt__AutoFocusMode__AUTO, tt__AutoFocusMode__MANUAL };
enum tt__IrCutFilterMode { tt__IrCutFilterMode__ON, tt__IrCutFilterMode__OFF, tt__IrCutFilterMode__AUTO };
enum tt__WideDynamicMode { tt__WideDynamicMode__OFF, tt__WideDynamicMode__ON };
enum tt__WhiteBalanceMode { tt__WhiteBalanceMode__AUTO, tt__WhiteBalanceMode__MANUAL };

struct tt__BacklightCompensation20
{
    enum tt__BacklightCompensationMode Mode;
    float *Level 0;
};

struct tt__Exposure20
{
    enum tt__ExposureMode Mode;
    enum tt__ExposurePriority *Priority 0;
    struct tt__Rectangle *Window 0;
    float *MinExposureTime 0;
    float *MaxExposureTime 0;
    float *MinGain 0;
    float *MaxGain 0;
    float *MinIris 0;
    float *MaxIris 0;
    float *ExposureTime 0;
    float *Gain 0;
    float *Iris 0;
};

struct tt__FocusConfiguration20
{
    enum tt__AutoFocusMode AutoFocusMode;
    float *DefaultSpeed 0;
    float *NearLimit 0;
    float *FarLimit 0;
};

struct tt__WideDynamicRange20
{
    enum tt__WideDynamicMode Mode;
    float *Level 0;
};

struct tt__WhiteBalance20
{
    enum tt__WhiteBalanceMode Mode;
    float *CrGain 0;
    float *CbGain 0;
};

struct tt__ImagingSettingsExtension20
{
    int __size 0;
    _XML *__any 0;
};

struct tt__ImagingSettings20
{
    struct tt__BacklightCompensation20 *BacklightCompensation 0;
    float *Brightness 0;
    float *ColorSaturation 0;
    float *Contrast 0;
    struct tt__Exposure20 *Exposure 0;
    struct tt__FocusConfiguration20 *Focus 0;
    enum tt__IrCutFilterMode *IrCutFilter 0;
    float *Sharpness 0;
    struct tt__WideDynamicRange20 *WideDynamicRange 0;
    struct tt__WhiteBalance20 *WhiteBalance 0;
    struct tt__ImagingSettingsExtension20 *Extension 0;
};

struct tt__ImagingOptions20
{
    struct tt__FloatRange *Brightness 0;
    struct tt__FloatRange *ColorSaturation 0;
    struct tt__FloatRange *Contrast 0;
    struct tt__FloatRange *Sharpness 0;
};

struct _timg__GetOptions
{
    tt__ReferenceToken VideoSourceToken 1;
};

struct _timg__GetOptionsResponse
{
    struct tt__ImagingOptions20 *ImagingOptions 0;
};

struct _timg__GetImagingSettings
{
    tt__ReferenceToken VideoSourceToken 1;
};

struct _timg__GetImagingSettingsResponse
{
    struct tt__ImagingSettings20 *ImagingSettings 0;
};

struct _timg__SetImagingSettings
{
    tt__ReferenceToken VideoSourceToken 1;
    struct tt__ImagingSettings20 *ImagingSettings 1;
    enum xsd__boolean *ForcePersistence 0;
};

struct _timg__SetImagingSettingsResponse { };

/* ---------------------------------------------------------------- operations */

//gsoap tds service method-action: GetCapabilities http://www.onvif.org/ver10/device/wsdl/GetCapabilities
int __tds__GetCapabilities(struct _tds__GetCapabilities *tds__GetCapabilities, struct _tds__GetCapabilitiesResponse *tds__GetCapabilitiesResponse);
//gsoap tds service method-action: GetServices http://www.onvif.org/ver10/device/wsdl/GetServices
int __tds__GetServices(struct _tds__GetServices *tds__GetServices, struct _tds__GetServicesResponse *tds__GetServicesResponse);
//gsoap tds service method-action: GetDeviceInformation http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation
int __tds__GetDeviceInformation(struct _tds__GetDeviceInformation *tds__GetDeviceInformation, struct _tds__GetDeviceInformationResponse *tds__GetDeviceInformationResponse);
//gsoap tds service method-action: GetHostname http://www.onvif.org/ver10/device/wsdl/GetHostname
int __tds__GetHostname(struct _tds__GetHostname *tds__GetHostname, struct _tds__GetHostnameResponse *tds__GetHostnameResponse);
//gsoap tds service method-action: SetSystemDateAndTime http://www.onvif.org/ver10/device/wsdl/SetSystemDateAndTime
int __tds__SetSystemDateAndTime(struct _tds__SetSystemDateAndTime *tds__SetSystemDateAndTime, struct _tds__SetSystemDateAndTimeResponse *tds__SetSystemDateAndTimeResponse);
//gsoap tds service method-action: GetSystemDateAndTime http://www.onvif.org/ver10/device/wsdl/GetSystemDateAndTime
int __tds__GetSystemDateAndTime(struct _tds__GetSystemDateAndTime *tds__GetSystemDateAndTime, struct _tds__GetSystemDateAndTimeResponse *tds__GetSystemDateAndTimeResponse);

//gsoap trt service method-action: GetProfiles http://www.onvif.org/ver10/media/wsdl/GetProfiles
int __trt__GetProfiles(struct _trt__GetProfiles *trt__GetProfiles, struct _trt__GetProfilesResponse *trt__GetProfilesResponse);
//gsoap trt service method-action: GetProfile http://www.onvif.org/ver10/media/wsdl/GetProfile
int __trt__GetProfile(struct _trt__GetProfile *trt__GetProfile, struct _trt__GetProfileResponse *trt__GetProfileResponse);
//gsoap trt service method-action: GetStreamUri http://www.onvif.org/ver10/media/wsdl/GetStreamUri
int __trt__GetStreamUri(struct _trt__GetStreamUri *trt__GetStreamUri, struct _trt__GetStreamUriResponse *trt__GetStreamUriResponse);
//gsoap trt service method-action: GetSnapshotUri http://www.onvif.org/ver10/media/wsdl/GetSnapshotUri
int __trt__GetSnapshotUri(struct _trt__GetSnapshotUri *trt__GetSnapshotUri, struct _trt__GetSnapshotUriResponse *trt__GetSnapshotUriResponse);
//gsoap trt service method-action: GetVideoEncoderConfigurationOptions http://www.onvif.org/ver10/media/wsdl/GetVideoEncoderConfigurationOptions
int __trt__GetVideoEncoderConfigurationOptions(struct _trt__GetVideoEncoderConfigurationOptions *trt__GetVideoEncoderConfigurationOptions, struct _trt__GetVideoEncoderConfigurationOptionsResponse *trt__GetVideoEncoderConfigurationOptionsResponse);
//gsoap trt service method-action: GetVideoEncoderConfiguration http://www.onvif.org/ver10/media/wsdl/GetVideoEncoderConfiguration
int __trt__GetVideoEncoderConfiguration(struct _trt__GetVideoEncoderConfiguration *trt__GetVideoEncoderConfiguration, struct _trt__GetVideoEncoderConfigurationResponse *trt__GetVideoEncoderConfigurationResponse);
//gsoap trt service method-action: SetVideoEncoderConfiguration http://www.onvif.org/ver10/media/wsdl/SetVideoEncoderConfiguration
int __trt__SetVideoEncoderConfiguration(struct _trt__SetVideoEncoderConfiguration *trt__SetVideoEncoderConfiguration, struct _trt__SetVideoEncoderConfigurationResponse *trt__SetVideoEncoderConfigurationResponse);
//gsoap trt service method-action: GetOSDs http://www.onvif.org/ver10/media/wsdl/GetOSDs
int __trt__GetOSDs(struct _trt__GetOSDs *trt__GetOSDs, struct _trt__GetOSDsResponse *trt__GetOSDsResponse);
//gsoap trt service method-action: SetOSD http://www.onvif.org/ver10/media/wsdl/SetOSD
int __trt__SetOSD(struct _trt__SetOSD *trt__SetOSD, struct _trt__SetOSDResponse *trt__SetOSDResponse);
//gsoap trt service method-action: SetSynchronizationPoint http://www.onvif.org/ver10/media/wsdl/SetSynchronizationPoint
int __trt__SetSynchronizationPoint(struct _trt__SetSynchronizationPoint *trt__SetSynchronizationPoint, struct _trt__SetSynchronizationPointResponse *trt__SetSynchronizationPointResponse);

//gsoap tr2 service method-action: GetProfiles http://www.onvif.org/ver20/media/wsdl/GetProfiles
int __tr2__GetProfiles(struct _tr2__GetProfiles *tr2__GetProfiles, struct _tr2__GetProfilesResponse *tr2__GetProfilesResponse);
//gsoap tr2 service method-action: GetVideoEncoderConfigurationOptions http://www.onvif.org/ver20/media/wsdl/GetVideoEncoderConfigurationOptions
int __tr2__GetVideoEncoderConfigurationOptions(_tr2__GetVideoEncoderConfigurationOptions *tr2__GetVideoEncoderConfigurationOptions, struct _tr2__GetVideoEncoderConfigurationOptionsResponse *tr2__GetVideoEncoderConfigurationOptionsResponse);
//gsoap tr2 service method-action: GetVideoEncoderConfigurations http://www.onvif.org/ver20/media/wsdl/GetVideoEncoderConfigurations
int __tr2__GetVideoEncoderConfigurations(_tr2__GetVideoEncoderConfigurations *tr2__GetVideoEncoderConfigurations, struct _tr2__GetVideoEncoderConfigurationsResponse *tr2__GetVideoEncoderConfigurationsResponse);
//gsoap tr2 service method-action: SetVideoEncoderConfiguration http://www.onvif.org/ver20/media/wsdl/SetVideoEncoderConfiguration
int __tr2__SetVideoEncoderConfiguration(struct _tr2__SetVideoEncoderConfiguration *tr2__SetVideoEncoderConfiguration, _tr2__SetVideoEncoderConfigurationResponse *tr2__SetVideoEncoderConfigurationResponse);
//gsoap tr2 service method-action: GetOSDs http://www.onvif.org/ver20/media/wsdl/GetOSDs
int __tr2__GetOSDs(struct _tr2__GetOSDs *tr2__GetOSDs, struct _tr2__GetOSDsResponse *tr2__GetOSDsResponse);
//gsoap tr2 service method-action: SetOSD http://www.onvif.org/ver20/media/wsdl/SetOSD
int __tr2__SetOSD(struct _tr2__SetOSD *tr2__SetOSD, _tr2__SetOSDResponse *tr2__SetOSDResponse);
//gsoap tr2 service method-action: SetSynchronizationPoint http://www.onvif.org/ver20/media/wsdl/SetSynchronizationPoint
int __tr2__SetSynchronizationPoint(struct _tr2__SetSynchronizationPoint *tr2__SetSynchronizationPoint, _tr2__SetSynchronizationPointResponse *tr2__SetSynchronizationPointResponse);

//gsoap timg service method-action: GetOptions http://www.onvif.org/ver20/imaging/wsdl/GetOptions
int __timg__GetOptions(struct _timg__GetOptions *timg__GetOptions, struct _timg__GetOptionsResponse *timg__GetOptionsResponse);
//gsoap timg service method-action: GetImagingSettings http://www.onvif.org/ver20/imaging/wsdl/GetImagingSettings
int __timg__GetImagingSettings(struct _timg__GetImagingSettings *timg__GetImagingSettings, struct _timg__GetImagingSettingsResponse *timg__GetImagingSettingsResponse);
//gsoap timg service method-action: SetImagingSettings http://www.onvif.org/ver20/imaging/wsdl/SetImagingSettings
int __timg__SetImagingSettings(struct _timg__SetImagingSettings *timg__SetImagingSettings, struct _timg__SetImagingSettingsResponse *timg__SetImagingSettingsResponse);
