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

//gsoap tptz  service name: PTZ
//gsoap tptz  service style: document
//gsoap tptz  service encoding: literal
//gsoap tptz  service namespace: http://www.onvif.org/ver20/ptz/wsdl
//gsoap tptz  schema namespace: http://www.onvif.org/ver20/ptz/wsdl
//gsoap tptz  schema elementForm: qualified
//gsoap tptz  schema attributeForm: unqualified

//gsoap tev   service name: Events
//gsoap tev   service style: document
//gsoap tev   service encoding: literal
//gsoap tev   service namespace: http://www.onvif.org/ver10/events/wsdl
//gsoap tev   schema namespace: http://www.onvif.org/ver10/events/wsdl
//gsoap tev   schema elementForm: qualified
//gsoap tev   schema attributeForm: unqualified

//gsoap tan   service name: Analytics
//gsoap tan   service style: document
//gsoap tan   service encoding: literal
//gsoap tan   service namespace: http://www.onvif.org/ver20/analytics/wsdl
//gsoap tan   schema namespace: http://www.onvif.org/ver20/analytics/wsdl
//gsoap tan   schema elementForm: qualified
//gsoap tan   schema attributeForm: unqualified

//gsoap dndl  service name: Discovery
//gsoap dndl  service style: document
//gsoap dndl  service encoding: literal
//gsoap dndl  service namespace: http://www.onvif.org/ver10/network/wsdl/DiscoveryLookupBinding

//gsoap wsa   schema namespace: http://schemas.xmlsoap.org/ws/2004/08/addressing
//gsoap wsa   schema elementForm: qualified
//gsoap wsa   schema attributeForm: unqualified
//gsoap wsa5  schema namespace: http://www.w3.org/2005/08/addressing
//gsoap wsa5  schema elementForm: qualified
//gsoap wsa5  schema attributeForm: unqualified
//gsoap d     schema namespace: http://schemas.xmlsoap.org/ws/2005/04/discovery
//gsoap d     schema elementForm: qualified
//gsoap d     schema attributeForm: unqualified
//gsoap dn    schema namespace: http://www.onvif.org/ver10/network/wsdl
//gsoap wsnt  schema namespace: http://docs.oasis-open.org/wsn/b-2
//gsoap wsnt  schema elementForm: qualified
//gsoap wsnt  schema attributeForm: unqualified
//gsoap wstop schema namespace: http://docs.oasis-open.org/wsn/t-1
//gsoap wstop schema elementForm: qualified
//gsoap wstop schema attributeForm: unqualified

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
typedef char *xsd__dateTime;
/* A list of qualified names; the runtime rewrites their prefixes to this table's. */
typedef char *xsd__QName;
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

/* ---------------------------------------------------------------- addressing */

/* WS-Addressing of August 2004, as WS-Discovery uses it. */
struct wsa__EndpointReferenceType
{
    xsd__anyURI Address 1;
};

struct wsa__Relationship
{
    xsd__anyURI __item;
    @xsd__QName RelationshipType 0;
};

/* WS-Addressing 1.0, as the event subscriptions use it. */
struct wsa5__EndpointReferenceType
{
    xsd__anyURI Address 1;
};

struct d__AppSequenceType
{
    @unsigned int InstanceId 1;
    @xsd__anyURI SequenceId 0;
    @unsigned int MessageNumber 1;
};

struct SOAP_ENV__Header
{
    mustUnderstand struct _wsse__Security *wsse__Security 0;
    xsd__anyURI wsa__MessageID 0;
    struct wsa__Relationship *wsa__RelatesTo 0;
    struct wsa__EndpointReferenceType *wsa__ReplyTo 0;
    mustUnderstand xsd__anyURI wsa__To 0;
    mustUnderstand xsd__anyURI wsa__Action 0;
    struct d__AppSequenceType *d__AppSequence 0;
    xsd__anyURI wsa5__MessageID 0;
    struct wsa5__EndpointReferenceType *wsa5__ReplyTo 0;
    mustUnderstand xsd__anyURI wsa5__To 0;
    mustUnderstand xsd__anyURI wsa5__Action 0;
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

struct tt__Vector2D { @float x 1; @float y 1; @xsd__anyURI space 0; };
struct tt__Vector1D { @float x 1; @xsd__anyURI space 0; };

struct tt__PTZSpeed
{
    struct tt__Vector2D *PanTilt 0;
    struct tt__Vector1D *Zoom 0;
};

struct tt__PTZVector
{
    struct tt__Vector2D *PanTilt 0;
    struct tt__Vector1D *Zoom 0;
};

struct tt__PTZConfiguration
{
    tt__Name Name 1;
    int UseCount;
    tt__ReferenceToken NodeToken 1;
    xsd__anyURI DefaultAbsolutePantTiltPositionSpace 0;
    xsd__anyURI DefaultAbsoluteZoomPositionSpace 0;
    xsd__anyURI DefaultRelativePanTiltTranslationSpace 0;
    xsd__anyURI DefaultRelativeZoomTranslationSpace 0;
    xsd__anyURI DefaultContinuousPanTiltVelocitySpace 0;
    xsd__anyURI DefaultContinuousZoomVelocitySpace 0;
    struct tt__PTZSpeed *DefaultPTZSpeed 0;
    xsd__duration DefaultPTZTimeout 0;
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

/* ---------------------------------------------------------------- video sources */

/* Read by standard clients before they pick a profile; this client does not call it. */
struct tt__VideoSource
{
    float Framerate;
    struct tt__VideoResolution *Resolution 1;
    @tt__ReferenceToken token 1;
};

struct _trt__GetVideoSources { };

struct _trt__GetVideoSourcesResponse
{
    int __sizeVideoSources 0;
    struct tt__VideoSource *VideoSources 0;
};

/* ---------------------------------------------------------------- PTZ */

struct tt__PTZPreset
{
    tt__Name Name 0;
    struct tt__PTZVector *PTZPosition 0;
    @tt__ReferenceToken token 0;
};

enum tt__PTZPresetTourState
{
    tt__PTZPresetTourState__Idle,
    tt__PTZPresetTourState__Touring,
    tt__PTZPresetTourState__Paused,
    tt__PTZPresetTourState__Extended
};

enum tt__PTZPresetTourDirection
{
    tt__PTZPresetTourDirection__Forward,
    tt__PTZPresetTourDirection__Backward,
    tt__PTZPresetTourDirection__Extended
};

enum tt__PTZPresetTourOperation
{
    tt__PTZPresetTourOperation__Start,
    tt__PTZPresetTourOperation__Stop,
    tt__PTZPresetTourOperation__Pause,
    tt__PTZPresetTourOperation__Extended
};

/* One of the three ways to name a spot's position. */
struct tt__PTZPresetTourPresetDetail
{
    tt__ReferenceToken PresetToken 0;
    enum xsd__boolean *Home 0;
    struct tt__PTZVector *PTZPosition 0;
};

struct tt__PTZPresetTourSpot
{
    struct tt__PTZPresetTourPresetDetail *PresetDetail 1;
    struct tt__PTZSpeed *Speed 0;
    xsd__duration StayTime 0;
};

struct tt__PTZPresetTourStatus
{
    enum tt__PTZPresetTourState State 1;
    struct tt__PTZPresetTourSpot *CurrentTourSpot 0;
};

struct tt__PTZPresetTourStartingCondition
{
    int *RecurringTime 0;
    xsd__duration RecurringDuration 0;
    enum tt__PTZPresetTourDirection *Direction 0;
    @enum xsd__boolean *RandomPresetOrder 0;
};

struct tt__PresetTour
{
    tt__Name Name 0;
    struct tt__PTZPresetTourStatus *Status 1;
    enum xsd__boolean AutoStart 1;
    struct tt__PTZPresetTourStartingCondition *StartingCondition 1;
    int __sizeTourSpot 0;
    struct tt__PTZPresetTourSpot *TourSpot 0;
    @tt__ReferenceToken token 0;
};

struct _tptz__GetConfiguration { tt__ReferenceToken PTZConfigurationToken 1; };
struct _tptz__GetConfigurationResponse { struct tt__PTZConfiguration *PTZConfiguration 1; };

struct _tptz__ContinuousMove
{
    tt__ReferenceToken ProfileToken 1;
    struct tt__PTZSpeed *Velocity 1;
    xsd__duration Timeout 0;
};
struct _tptz__ContinuousMoveResponse { };

struct _tptz__Stop
{
    tt__ReferenceToken ProfileToken 1;
    enum xsd__boolean *PanTilt 0;
    enum xsd__boolean *Zoom 0;
};
struct _tptz__StopResponse { };

struct _tptz__GetPresets { tt__ReferenceToken ProfileToken 1; };
struct _tptz__GetPresetsResponse
{
    int __sizePreset 0;
    struct tt__PTZPreset *Preset 0;
};

struct _tptz__SetPreset
{
    tt__ReferenceToken ProfileToken 1;
    xsd__string PresetName 0;
    tt__ReferenceToken PresetToken 0;
};
struct _tptz__SetPresetResponse { tt__ReferenceToken PresetToken 1; };

struct _tptz__RemovePreset
{
    tt__ReferenceToken ProfileToken 1;
    tt__ReferenceToken PresetToken 1;
};
struct _tptz__RemovePresetResponse { };

struct _tptz__GotoPreset
{
    tt__ReferenceToken ProfileToken 1;
    tt__ReferenceToken PresetToken 1;
    struct tt__PTZSpeed *Speed 0;
};
struct _tptz__GotoPresetResponse { };

struct _tptz__GetPresetTours { tt__ReferenceToken ProfileToken 1; };
struct _tptz__GetPresetToursResponse
{
    int __sizePresetTour 0;
    struct tt__PresetTour *PresetTour 0;
};

struct _tptz__ModifyPresetTour
{
    tt__ReferenceToken ProfileToken 1;
    struct tt__PresetTour *PresetTour 1;
};
struct _tptz__ModifyPresetTourResponse { };

struct _tptz__OperatePresetTour
{
    tt__ReferenceToken ProfileToken 1;
    tt__ReferenceToken PresetTourToken 1;
    enum tt__PTZPresetTourOperation Operation 1;
};
struct _tptz__OperatePresetTourResponse { };

struct _tptz__RemovePresetTour
{
    tt__ReferenceToken ProfileToken 1;
    tt__ReferenceToken PresetTourToken 1;
};
struct _tptz__RemovePresetTourResponse { };

/* ---------------------------------------------------------------- events */

/* The message of a notification is kept as literal XML (a tt:Message element). */
struct _wsnt__NotificationMessageHolderType_Message
{
    _XML __any;
};

struct wsnt__TopicExpressionType
{
    char *__item;
    @xsd__anyURI Dialect 1;
};

struct wsnt__NotificationMessageHolderType
{
    struct wsa5__EndpointReferenceType *SubscriptionReference 0;
    struct wsnt__TopicExpressionType *Topic 0;
    struct wsa5__EndpointReferenceType *ProducerReference 0;
    struct _wsnt__NotificationMessageHolderType_Message Message 1;
};

struct _wsnt__Subscribe
{
    struct wsa5__EndpointReferenceType ConsumerReference 1;
    char *InitialTerminationTime 0;
};

struct _wsnt__SubscribeResponse
{
    struct wsa5__EndpointReferenceType SubscriptionReference 1;
    xsd__dateTime CurrentTime 0;
    xsd__dateTime TerminationTime 0;
};

struct _wsnt__Renew { char *TerminationTime 1; };
struct _wsnt__RenewResponse
{
    xsd__dateTime TerminationTime 1;
    xsd__dateTime CurrentTime 0;
};

struct _wsnt__Unsubscribe { };
struct _wsnt__UnsubscribeResponse { };

struct _wsnt__Notify
{
    int __sizeNotificationMessage 1;
    struct wsnt__NotificationMessageHolderType *NotificationMessage 1;
};

struct _tev__CreatePullPointSubscription { char *InitialTerminationTime 0; };
struct _tev__CreatePullPointSubscriptionResponse
{
    struct wsa5__EndpointReferenceType SubscriptionReference 1;
    xsd__dateTime wsnt__CurrentTime 1;
    xsd__dateTime wsnt__TerminationTime 1;
};

/* Used by standard clients of the test device; this client does not pull. */
struct _tev__PullMessages
{
    xsd__duration Timeout 1;
    int MessageLimit 1;
};
struct _tev__PullMessagesResponse
{
    xsd__dateTime CurrentTime 1;
    xsd__dateTime TerminationTime 1;
    int __sizeNotificationMessage 0;
    struct wsnt__NotificationMessageHolderType *wsnt__NotificationMessage 0;
};

/* Each topic of the set is kept as literal XML. */
struct wstop__TopicSetType
{
    int __size 0;
    _XML *__any 0;
};

struct _tev__GetEventProperties { };
struct _tev__GetEventPropertiesResponse
{
    int __sizeTopicNamespaceLocation 0;
    xsd__anyURI *TopicNamespaceLocation 0;
    enum xsd__boolean wsnt__FixedTopicSet 1;
    struct wstop__TopicSetType *wstop__TopicSet 0;
    int __sizeTopicExpressionDialect 0;
    xsd__anyURI *wsnt__TopicExpressionDialect 0;
    int __sizeMessageContentFilterDialect 0;
    xsd__anyURI *MessageContentFilterDialect 0;
    int __sizeMessageContentSchemaLocation 0;
    xsd__anyURI *MessageContentSchemaLocation 0;
};

/* ---------------------------------------------------------------- analytics */

struct _tt__ItemList_SimpleItem
{
    @char *Name 1;
    @char *Value 1;
};

/* The value of an element item is kept as literal XML. */
struct _tt__ItemList_ElementItem
{
    _XML __any;
    @char *Name 1;
};

struct tt__ItemList
{
    int __sizeSimpleItem 0;
    struct _tt__ItemList_SimpleItem *SimpleItem 0;
    int __sizeElementItem 0;
    struct _tt__ItemList_ElementItem *ElementItem 0;
};

/* An analytics module or a rule. */
struct tt__Config
{
    struct tt__ItemList *Parameters 1;
    @char *Name 1;
    @xsd__QName Type 1;
};

struct _tan__GetAnalyticsModules { tt__ReferenceToken ConfigurationToken 1; };
struct _tan__GetAnalyticsModulesResponse
{
    int __sizeAnalyticsModule 0;
    struct tt__Config *AnalyticsModule 0;
};

struct _tan__ModifyAnalyticsModules
{
    tt__ReferenceToken ConfigurationToken 1;
    int __sizeAnalyticsModule 1;
    struct tt__Config *AnalyticsModule 1;
};
struct _tan__ModifyAnalyticsModulesResponse { };

struct _tan__GetRules { tt__ReferenceToken ConfigurationToken 1; };
struct _tan__GetRulesResponse
{
    int __sizeRule 0;
    struct tt__Config *Rule 0;
};

struct _tan__ModifyRules
{
    tt__ReferenceToken ConfigurationToken 1;
    int __sizeRule 1;
    struct tt__Config *Rule 1;
};
struct _tan__ModifyRulesResponse { };

struct _tan__CreateRules
{
    tt__ReferenceToken ConfigurationToken 1;
    int __sizeRule 1;
    struct tt__Config *Rule 1;
};
struct _tan__CreateRulesResponse { };

/* ---------------------------------------------------------------- WS-Discovery */

struct d__ScopesType
{
    char *__item;
    @xsd__anyURI MatchBy 0;
};

struct d__ProbeType
{
    xsd__QName Types 0;
    struct d__ScopesType *Scopes 0;
};

struct d__ProbeMatchType
{
    struct wsa__EndpointReferenceType wsa__EndpointReference 1;
    xsd__QName Types 0;
    struct d__ScopesType *Scopes 0;
    char *XAddrs 0;
    unsigned int MetadataVersion 1;
};

struct d__ProbeMatchesType
{
    int __sizeProbeMatch 0;
    struct d__ProbeMatchType *ProbeMatch 0;
};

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

//gsoap trt service method-action: GetVideoSources http://www.onvif.org/ver10/media/wsdl/GetVideoSources
int __trt__GetVideoSources(struct _trt__GetVideoSources *trt__GetVideoSources, struct _trt__GetVideoSourcesResponse *trt__GetVideoSourcesResponse);

//gsoap tptz service method-action: GetConfiguration http://www.onvif.org/ver20/ptz/wsdl/GetConfiguration
int __tptz__GetConfiguration(struct _tptz__GetConfiguration *tptz__GetConfiguration, struct _tptz__GetConfigurationResponse *tptz__GetConfigurationResponse);
//gsoap tptz service method-action: ContinuousMove http://www.onvif.org/ver20/ptz/wsdl/ContinuousMove
int __tptz__ContinuousMove(struct _tptz__ContinuousMove *tptz__ContinuousMove, struct _tptz__ContinuousMoveResponse *tptz__ContinuousMoveResponse);
//gsoap tptz service method-action: Stop http://www.onvif.org/ver20/ptz/wsdl/Stop
int __tptz__Stop(struct _tptz__Stop *tptz__Stop, struct _tptz__StopResponse *tptz__StopResponse);
//gsoap tptz service method-action: GetPresets http://www.onvif.org/ver20/ptz/wsdl/GetPresets
int __tptz__GetPresets(struct _tptz__GetPresets *tptz__GetPresets, struct _tptz__GetPresetsResponse *tptz__GetPresetsResponse);
//gsoap tptz service method-action: SetPreset http://www.onvif.org/ver20/ptz/wsdl/SetPreset
int __tptz__SetPreset(struct _tptz__SetPreset *tptz__SetPreset, struct _tptz__SetPresetResponse *tptz__SetPresetResponse);
//gsoap tptz service method-action: RemovePreset http://www.onvif.org/ver20/ptz/wsdl/RemovePreset
int __tptz__RemovePreset(struct _tptz__RemovePreset *tptz__RemovePreset, struct _tptz__RemovePresetResponse *tptz__RemovePresetResponse);
//gsoap tptz service method-action: GotoPreset http://www.onvif.org/ver20/ptz/wsdl/GotoPreset
int __tptz__GotoPreset(struct _tptz__GotoPreset *tptz__GotoPreset, struct _tptz__GotoPresetResponse *tptz__GotoPresetResponse);
//gsoap tptz service method-action: GetPresetTours http://www.onvif.org/ver20/ptz/wsdl/GetPresetTours
int __tptz__GetPresetTours(struct _tptz__GetPresetTours *tptz__GetPresetTours, struct _tptz__GetPresetToursResponse *tptz__GetPresetToursResponse);
//gsoap tptz service method-action: ModifyPresetTour http://www.onvif.org/ver20/ptz/wsdl/ModifyPresetTour
int __tptz__ModifyPresetTour(struct _tptz__ModifyPresetTour *tptz__ModifyPresetTour, struct _tptz__ModifyPresetTourResponse *tptz__ModifyPresetTourResponse);
//gsoap tptz service method-action: OperatePresetTour http://www.onvif.org/ver20/ptz/wsdl/OperatePresetTour
int __tptz__OperatePresetTour(struct _tptz__OperatePresetTour *tptz__OperatePresetTour, struct _tptz__OperatePresetTourResponse *tptz__OperatePresetTourResponse);
//gsoap tptz service method-action: RemovePresetTour http://www.onvif.org/ver20/ptz/wsdl/RemovePresetTour
int __tptz__RemovePresetTour(struct _tptz__RemovePresetTour *tptz__RemovePresetTour, struct _tptz__RemovePresetTourResponse *tptz__RemovePresetTourResponse);

//gsoap tev service method-action: Subscribe http://docs.oasis-open.org/wsn/bw-2/NotificationProducer/SubscribeRequest
int __tev__Subscribe(struct _wsnt__Subscribe *wsnt__Subscribe, struct _wsnt__SubscribeResponse *wsnt__SubscribeResponse);
//gsoap tev service method-action: Renew http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/RenewRequest
int __tev__Renew(struct _wsnt__Renew *wsnt__Renew, struct _wsnt__RenewResponse *wsnt__RenewResponse);
//gsoap tev service method-action: Unsubscribe http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/UnsubscribeRequest
int __tev__Unsubscribe(struct _wsnt__Unsubscribe *wsnt__Unsubscribe, struct _wsnt__UnsubscribeResponse *wsnt__UnsubscribeResponse);
//gsoap tev service method-action: Notify http://docs.oasis-open.org/wsn/bw-2/NotificationConsumer/Notify
int __tev__Notify(struct _wsnt__Notify *wsnt__Notify, void);
//gsoap tev service method-action: CreatePullPointSubscription http://www.onvif.org/ver10/events/wsdl/EventPortType/CreatePullPointSubscriptionRequest
int __tev__CreatePullPointSubscription(struct _tev__CreatePullPointSubscription *tev__CreatePullPointSubscription, struct _tev__CreatePullPointSubscriptionResponse *tev__CreatePullPointSubscriptionResponse);
//gsoap tev service method-action: PullMessages http://www.onvif.org/ver10/events/wsdl/PullPointSubscription/PullMessagesRequest
int __tev__PullMessages(struct _tev__PullMessages *tev__PullMessages, struct _tev__PullMessagesResponse *tev__PullMessagesResponse);
//gsoap tev service method-action: GetEventProperties http://www.onvif.org/ver10/events/wsdl/EventPortType/GetEventPropertiesRequest
int __tev__GetEventProperties(struct _tev__GetEventProperties *tev__GetEventProperties, struct _tev__GetEventPropertiesResponse *tev__GetEventPropertiesResponse);

//gsoap tan service method-action: GetAnalyticsModules http://www.onvif.org/ver20/analytics/wsdl/GetAnalyticsModules
int __tan__GetAnalyticsModules(struct _tan__GetAnalyticsModules *tan__GetAnalyticsModules, struct _tan__GetAnalyticsModulesResponse *tan__GetAnalyticsModulesResponse);
//gsoap tan service method-action: ModifyAnalyticsModules http://www.onvif.org/ver20/analytics/wsdl/ModifyAnalyticsModules
int __tan__ModifyAnalyticsModules(struct _tan__ModifyAnalyticsModules *tan__ModifyAnalyticsModules, struct _tan__ModifyAnalyticsModulesResponse *tan__ModifyAnalyticsModulesResponse);
//gsoap tan service method-action: GetRules http://www.onvif.org/ver20/analytics/wsdl/GetRules
int __tan__GetRules(struct _tan__GetRules *tan__GetRules, struct _tan__GetRulesResponse *tan__GetRulesResponse);
//gsoap tan service method-action: ModifyRules http://www.onvif.org/ver20/analytics/wsdl/ModifyRules
int __tan__ModifyRules(struct _tan__ModifyRules *tan__ModifyRules, struct _tan__ModifyRulesResponse *tan__ModifyRulesResponse);
//gsoap tan service method-action: CreateRules http://www.onvif.org/ver20/analytics/wsdl/CreateRules
int __tan__CreateRules(struct _tan__CreateRules *tan__CreateRules, struct _tan__CreateRulesResponse *tan__CreateRulesResponse);

//gsoap dndl service method-action: Probe http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe
int __dndl__Probe(struct d__ProbeType *d__Probe, void);
//gsoap dndl service method-action: ProbeMatches http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches
int __dndl__ProbeMatches(struct d__ProbeMatchesType *d__ProbeMatches, void);

//gsoap timg service method-action: GetOptions http://www.onvif.org/ver20/imaging/wsdl/GetOptions
int __timg__GetOptions(struct _timg__GetOptions *timg__GetOptions, struct _timg__GetOptionsResponse *timg__GetOptionsResponse);
//gsoap timg service method-action: GetImagingSettings http://www.onvif.org/ver20/imaging/wsdl/GetImagingSettings
int __timg__GetImagingSettings(struct _timg__GetImagingSettings *timg__GetImagingSettings, struct _timg__GetImagingSettingsResponse *timg__GetImagingSettingsResponse);
//gsoap timg service method-action: SetImagingSettings http://www.onvif.org/ver20/imaging/wsdl/SetImagingSettings
int __timg__SetImagingSettings(struct _timg__SetImagingSettings *timg__SetImagingSettings, struct _timg__SetImagingSettingsResponse *timg__SetImagingSettingsResponse);
