<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>LockFailure</name>
    <message>
        <source>The lock file cannot be written in its folder.</source>
        <translation>The lock file cannot be written in its folder.</translation>
    </message>
    <message>
        <source>Its folder does not exist and cannot be made.</source>
        <translation>Its folder does not exist and cannot be made.</translation>
    </message>
    <message>
        <source>Its folder is a file or a link, not a folder.</source>
        <translation>Its folder is a file or a link, not a folder.</translation>
    </message>
    <message>
        <source>Its folder belongs to another user.</source>
        <translation>Its folder belongs to another user.</translation>
    </message>
    <message>
        <source>Other users can open its folder.</source>
        <translation>Other users can open its folder.</translation>
    </message>
    <message>
        <source>A folder above its folder can be changed by other users.</source>
        <translation>A folder above its folder can be changed by other users.</translation>
    </message>
    <message>
        <source>The program cannot start: the lock file that keeps it to one running copy per user cannot be made.</source>
        <translation>The program cannot start: the lock file that keeps it to one running copy per user cannot be made.</translation>
    </message>
    <message>
        <source>Lock file: %1</source>
        <translation>Lock file: %1</translation>
    </message>
    <message>
        <source>XDG_RUNTIME_DIR may name another folder that only you can open.</source>
        <translation>XDG_RUNTIME_DIR may name another folder that only you can open.</translation>
    </message>
    <message>
        <source>VexSeachTool</source>
        <translation>VexSeachTool</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QAffirmDialog</name>
    <message>
        <source>TIP</source>
        <translation>TIP</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>QDeviceList</name>
    <message>
        <source>Device Online</source>
        <translation>Device Online</translation>
    </message>
    <message>
        <source>Device Offline</source>
        <translation>Device Offline</translation>
    </message>
</context>
<context>
    <name>QPreviewDialog</name>
    <message>
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
</context>
<context>
    <name>QPreviewWnd</name>
    <message>
        <source>Talking...</source>
        <translation>Talking...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>Connecting fail</source>
        <translation>Connecting fail</translation>
    </message>
    <message>
        <source>User or password erro</source>
        <translation>User or password erro</translation>
    </message>
    <message>
        <source>Connect err</source>
        <translation>Connect err</translation>
    </message>
    <message>
        <source>Connect timeout</source>
        <translation>Connect timeout</translation>
    </message>
    <message>
        <source>Ip confilct</source>
        <translation>Ip confilct</translation>
    </message>
    <message>
        <source>It is a 4G device,please pay attention to the data consumption.</source>
        <translation>It is a 4G device,please pay attention to the data consumption.</translation>
    </message>
</context>
<context>
    <name>QVEXTableWidget</name>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
</context>
<context>
    <name>QVexAbout</name>
    <message>
        <source>QVexAbout</source>
        <translation>QVexAbout</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>verssion</source>
        <translation>verssion</translation>
    </message>
    <message>
        <source>Verssion: </source>
        <translation>Verssion: </translation>
    </message>
    <message>
        <source>Release date: </source>
        <translation>Release date: </translation>
    </message>
</context>
<context>
    <name>QVexAlarmTestDialog</name>
    <message>
        <source>QVexAlarmTestDialog</source>
        <translation>QVexAlarmTestDialog</translation>
    </message>
    <message>
        <source>Alarm test</source>
        <translation>Alarm test</translation>
    </message>
    <message>
        <source>Alarm type:</source>
        <translation>Alarm type:</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>Motion</translation>
    </message>
    <message>
        <source>Vgline</source>
        <translation>Vgline</translation>
    </message>
    <message>
        <source>Vgrect</source>
        <translation>Vgrect</translation>
    </message>
    <message>
        <source>Human</source>
        <translation>Human</translation>
    </message>
    <message>
        <source>Video loss</source>
        <translation>Video loss</translation>
    </message>
    <message>
        <source>Video mask</source>
        <translation>Video mask</translation>
    </message>
    <message>
        <source>Disk error</source>
        <translation>Disk error</translation>
    </message>
    <message>
        <source>Cable disc</source>
        <translation>Cable disc</translation>
    </message>
    <message>
        <source>IP conflict</source>
        <translation>IP conflict</translation>
    </message>
    <message>
        <source>Simulate</source>
        <translation>Simulate</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Alarm simulation sent</source>
        <translation>Alarm simulation sent</translation>
    </message>
    <message>
        <source>Alarm simulation failed</source>
        <translation>Alarm simulation failed</translation>
    </message>
</context>
<context>
    <name>QVexAudioSetting</name>
    <message>
        <source>QVexAudioSetting</source>
        <translation>QVexAudioSetting</translation>
    </message>
    <message>
        <source>Audio Set</source>
        <translation>Audio Set</translation>
    </message>
    <message>
        <source>AudioMedallion</source>
        <translation>AudioMedallion</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>AudioInputmode</source>
        <translation>AudioInputmode</translation>
    </message>
    <message>
        <source>MIC</source>
        <translation>MIC</translation>
    </message>
    <message>
        <source>LINE-IN</source>
        <translation>LINE-IN</translation>
    </message>
    <message>
        <source>AudioDecode</source>
        <translation>AudioDecode</translation>
    </message>
    <message>
        <source>G711A</source>
        <translation>G711A</translation>
    </message>
    <message>
        <source>G711U</source>
        <translation>G711U</translation>
    </message>
    <message>
        <source>Audio Input</source>
        <translation>Audio Input</translation>
    </message>
    <message>
        <source>Audio input volume</source>
        <translation>Audio input volume</translation>
    </message>
    <message>
        <source>OutputVic</source>
        <translation>OutputVic</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>set audio settings successfully</source>
        <translation>set audio settings successfully</translation>
    </message>
    <message>
        <source>Failed to set audio settings</source>
        <translation>Failed to set audio settings</translation>
    </message>
</context>
<context>
    <name>QVexBatchTableWidget</name>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Platform</source>
        <translation>Platform</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>P2P</source>
        <translation>P2P</translation>
    </message>
    <message>
        <source>P2PID</source>
        <translation>P2PID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Sensor</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>WIfiIP</source>
        <translation>WIfiIP</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>Human</source>
        <translation>Human</translation>
    </message>
    <message>
        <source>IPAdaptive</source>
        <translation>IPAdaptive</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>RTSP</source>
        <translation>RTSP</translation>
    </message>
    <message>
        <source>WEB</source>
        <translation>WEB</translation>
    </message>
    <message>
        <source>Kernel</source>
        <translation>Kernel</translation>
    </message>
    <message>
        <source>WebVer</source>
        <translation>WebVer</translation>
    </message>
    <message>
        <source>PTZ</source>
        <translation>PTZ</translation>
    </message>
    <message>
        <source>MaxHeight</source>
        <translation>MaxHeight</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Set IP</source>
        <translation>Set IP</translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>Set DHCP</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Factory</source>
        <translation>Factory</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Set IP Adaptive</source>
        <translation>Set IP Adaptive</translation>
    </message>
    <message>
        <source>Set Audio</source>
        <translation>Set Audio</translation>
    </message>
    <message>
        <source>Set Vedio</source>
        <translation>Set Vedio</translation>
    </message>
    <message>
        <source>Sync time</source>
        <translation>Sync time</translation>
    </message>
    <message>
        <source>User Set</source>
        <translation>User Set</translation>
    </message>
    <message>
        <source>Set supplementary light</source>
        <translation>Set supplementary light</translation>
    </message>
    <message>
        <source>AudioTest</source>
        <translation>AudioTest</translation>
    </message>
    <message>
        <source>Alarmtest</source>
        <translation>Alarmtest</translation>
    </message>
    <message>
        <source>Sound Alarm</source>
        <translation>Sound Alarm</translation>
    </message>
    <message>
        <source>National standard</source>
        <translation>National standard</translation>
    </message>
    <message>
        <source>System maintenance</source>
        <translation>System maintenance</translation>
    </message>
    <message>
        <source>ForcedWhiteLight</source>
        <translation>ForcedWhiteLight</translation>
    </message>
    <message>
        <source>MandatoryInfraredLight</source>
        <translation>MandatoryInfraredLight</translation>
    </message>
    <message>
        <source>ForcedLightsOff</source>
        <translation>ForcedLightsOff</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
</context>
<context>
    <name>QVexBatchUpdateDialog</name>
    <message>
        <source>QVexBatchUpdateDialog</source>
        <translation>QVexBatchUpdateDialog</translation>
    </message>
    <message>
        <source>Upgrading equipment</source>
        <translation>Upgrading equipment</translation>
    </message>
    <message>
        <source>The number of devices is being upgraded </source>
        <translation>The number of devices is being upgraded </translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the upgrade? This can lead to serious consequences!</source>
        <translation>Are you sure you want to cancel the upgrade? This can lead to serious consequences!</translation>
    </message>
    <message>
        <source>File transfer successful</source>
        <translation>File transfer successful</translation>
    </message>
    <message>
        <source>File transfer failure</source>
        <translation>File transfer failure</translation>
    </message>
    <message>
        <source>File transfer failure, Network connection exception</source>
        <translation>File transfer failure, Network connection exception</translation>
    </message>
</context>
<context>
    <name>QVexChannelSetting</name>
    <message>
        <source>QVexChannelSetting</source>
        <translation>QVexChannelSetting</translation>
    </message>
    <message>
        <source>coding parameter</source>
        <translation>coding parameter</translation>
    </message>
    <message>
        <source>Master stream</source>
        <translation>Master stream</translation>
    </message>
    <message>
        <source>slave stream</source>
        <translation>slave stream</translation>
    </message>
    <message>
        <source>Slave stream</source>
        <translation>Slave stream</translation>
    </message>
    <message>
        <source>VideoCode</source>
        <translation>VideoCode</translation>
    </message>
    <message>
        <source>H264</source>
        <translation>H264</translation>
    </message>
    <message>
        <source>H265</source>
        <translation>H265</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Interval</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>FPS</source>
        <translation>FPS</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>BPS</translation>
    </message>
    <message>
        <source>BR Mode</source>
        <translation>BR Mode</translation>
    </message>
    <message>
        <source>CBR</source>
        <translation>CBR</translation>
    </message>
    <message>
        <source>VBR</source>
        <translation>VBR</translation>
    </message>
    <message>
        <source>(1~360)</source>
        <translation>(1~360)</translation>
    </message>
    <message>
        <source>(1~25)</source>
        <translation>(1~25)</translation>
    </message>
    <message>
        <source>(1~15)</source>
        <translation>(1~15)</translation>
    </message>
    <message>
        <source>(32~8192)</source>
        <translation>(32~8192)</translation>
    </message>
    <message>
        <source>(32~1024)</source>
        <translation>(32~1024)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Modify vedio information successfully</source>
        <translation>Modify vedio information successfully</translation>
    </message>
    <message>
        <source>Failed to modify the video</source>
        <translation>Failed to modify the video</translation>
    </message>
    <message>
        <source>Modified video successfully</source>
        <translation>Modified video successfully</translation>
    </message>
    <message>
        <source>Failed to modify video information</source>
        <translation>Failed to modify video information</translation>
    </message>
    <message>
        <source>%1: %2 must be a number</source>
        <translation>%1: %2 must be a number</translation>
    </message>
</context>
<context>
    <name>QVexDHCPDialog</name>
    <message>
        <source>QVexDHCPDialog</source>
        <translation>QVexDHCPDialog</translation>
    </message>
    <message>
        <source>DHCP Set</source>
        <translation>DHCP Set</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Modified DHCP successfully</source>
        <translation>Modified DHCP successfully</translation>
    </message>
    <message>
        <source>Modified DHCP failure</source>
        <translation>Modified DHCP failure</translation>
    </message>
</context>
<context>
    <name>QVexDebugDialog</name>
    <message>
        <source>QVexDebugDialog</source>
        <translation>QVexDebugDialog</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>VXP</source>
        <translation>VXP</translation>
    </message>
    <message>
        <source>Shell</source>
        <translation>Shell</translation>
    </message>
    <message>
        <source>Command:</source>
        <translation>Command:</translation>
    </message>
    <message>
        <source>return key:</source>
        <translation>return key:</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>QVexGuoBiaoCfgDialog</name>
    <message>
        <source>QVexGuoBiaoCfgDialog</source>
        <translation>QVexGuoBiaoCfgDialog</translation>
    </message>
    <message>
        <source>GuoBiao</source>
        <translation>GuoBiao</translation>
    </message>
    <message>
        <source>Enabled:</source>
        <translation>Enabled:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>administrative:</source>
        <translation>administrative:</translation>
    </message>
    <message>
        <source>SIP Ip address:</source>
        <translation>SIP Ip address:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Unit type:</source>
        <translation>Unit type:</translation>
    </message>
    <message>
        <source>Device ID:</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <source>Call ID:</source>
        <translation>Call ID:</translation>
    </message>
    <message>
        <source>Register Interval(s):</source>
        <translation>Register Interval(s):</translation>
    </message>
    <message>
        <source>Heartbeat Interval(s):</source>
        <translation>Heartbeat Interval(s):</translation>
    </message>
    <message>
        <source>Approve User name:</source>
        <translation>Approve User name:</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Modify Ethernet National standard customization parameters</source>
        <translation>Modify Ethernet National standard customization parameters</translation>
    </message>
    <message>
        <source>Failed to modify National standard customization parameters</source>
        <translation>Failed to modify National standard customization parameters</translation>
    </message>
    <message>
        <source>%1 must not hold a blank, &quot;;&quot; or &quot;#&quot;</source>
        <translation>%1 must not hold a blank, &quot;;&quot; or &quot;#&quot;</translation>
    </message>
</context>
<context>
    <name>QVexHumanSetting</name>
    <message>
        <source>QVexHumanSetting</source>
        <translation>QVexHumanSetting</translation>
    </message>
    <message>
        <source>HumanSetting</source>
        <translation>HumanSetting</translation>
    </message>
    <message>
        <source>HDetect</source>
        <translation>HDetect</translation>
    </message>
    <message>
        <source>HF Detect</source>
        <translation>HF Detect</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Set the humanoid setting successfully</source>
        <translation>Set the humanoid setting successfully</translation>
    </message>
    <message>
        <source>Failed to set up humanoid settings</source>
        <translation>Failed to set up humanoid settings</translation>
    </message>
</context>
<context>
    <name>QVexIPAdaptiveDialog</name>
    <message>
        <source>QVexIPAdaptiveDialog</source>
        <translation>QVexIPAdaptiveDialog</translation>
    </message>
    <message>
        <source>IP adaptive Set</source>
        <translation>IP adaptive Set</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Modify IP adaptive success</source>
        <translation>Modify IP adaptive success</translation>
    </message>
    <message>
        <source>Modify IP adaptive failure</source>
        <translation>Modify IP adaptive failure</translation>
    </message>
</context>
<context>
    <name>QVexIPSetDialog</name>
    <message>
        <source>QVexIPSetDialog</source>
        <translation>QVexIPSetDialog</translation>
    </message>
    <message>
        <source>IP Set</source>
        <translation>IP Set</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>IP Adaptive</source>
        <translation>IP Adaptive</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>Mask</translation>
    </message>
    <message>
        <source>Gate</source>
        <translation>Gate</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Please enter the correct gataway address</source>
        <translation>Please enter the correct gataway address</translation>
    </message>
    <message>
        <source>Please enter the correct mask address</source>
        <translation>Please enter the correct mask address</translation>
    </message>
    <message>
        <source>Please enter the correct IP address</source>
        <translation>Please enter the correct IP address</translation>
    </message>
    <message>
        <source>Please enter the full IP address</source>
        <translation>Please enter the full IP address</translation>
    </message>
    <message>
        <source>The ip address is inconsistent with the gateway</source>
        <translation>The ip address is inconsistent with the gateway</translation>
    </message>
    <message>
        <source>IP address changed successfully</source>
        <translation>IP address changed successfully</translation>
    </message>
    <message>
        <source>Failed to change IP address</source>
        <translation>Failed to change IP address</translation>
    </message>
    <message>
        <source>Modify Ethernet information successfully</source>
        <translation>Modify Ethernet information successfully</translation>
    </message>
    <message>
        <source>Failed to modify Ethernet information</source>
        <translation>Failed to modify Ethernet information</translation>
    </message>
    <message>
        <source>IP address change sent</source>
        <translation>IP address change sent</translation>
    </message>
</context>
<context>
    <name>QVexLogTableWidget</name>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Log</translation>
    </message>
</context>
<context>
    <name>QVexMacSettingDialog</name>
    <message>
        <source>QVexMacSettingDialog</source>
        <translation>QVexMacSettingDialog</translation>
    </message>
    <message>
        <source>Mac Setting</source>
        <translation>Mac Setting</translation>
    </message>
    <message>
        <source>Mac</source>
        <translation>Mac</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Please enter a MAC address such as 00:12:34:56:78:9A</source>
        <translation>Please enter a MAC address such as 00:12:34:56:78:9A</translation>
    </message>
    <message>
        <source>Set mac address successfully</source>
        <translation>Set mac address successfully</translation>
    </message>
    <message>
        <source>Failed to set mac address</source>
        <translation>Failed to set mac address</translation>
    </message>
</context>
<context>
    <name>QVexMaintainDialog</name>
    <message>
        <source>QVexMaintainDialog</source>
        <translation>QVexMaintainDialog</translation>
    </message>
    <message>
        <source>Maintain</source>
        <translation>Maintain</translation>
    </message>
    <message>
        <source>Auto reboot:</source>
        <translation>Auto reboot:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Effective date:</source>
        <translation>Effective date:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>Everyday</source>
        <translation>Everyday</translation>
    </message>
    <message>
        <source>0:00</source>
        <translation>0:00</translation>
    </message>
    <message>
        <source>1:00</source>
        <translation>1:00</translation>
    </message>
    <message>
        <source>2:00</source>
        <translation>2:00</translation>
    </message>
    <message>
        <source>3:00</source>
        <translation>3:00</translation>
    </message>
    <message>
        <source>4:00</source>
        <translation>4:00</translation>
    </message>
    <message>
        <source>5:00</source>
        <translation>5:00</translation>
    </message>
    <message>
        <source>6:00</source>
        <translation>6:00</translation>
    </message>
    <message>
        <source>7:00</source>
        <translation>7:00</translation>
    </message>
    <message>
        <source>8:00</source>
        <translation>8:00</translation>
    </message>
    <message>
        <source>9:00</source>
        <translation>9:00</translation>
    </message>
    <message>
        <source>10:00</source>
        <translation>10:00</translation>
    </message>
    <message>
        <source>11:00</source>
        <translation>11:00</translation>
    </message>
    <message>
        <source>12:00</source>
        <translation>12:00</translation>
    </message>
    <message>
        <source>13:00</source>
        <translation>13:00</translation>
    </message>
    <message>
        <source>14:00</source>
        <translation>14:00</translation>
    </message>
    <message>
        <source>15:00</source>
        <translation>15:00</translation>
    </message>
    <message>
        <source>16:00</source>
        <translation>16:00</translation>
    </message>
    <message>
        <source>17:00</source>
        <translation>17:00</translation>
    </message>
    <message>
        <source>18:00</source>
        <translation>18:00</translation>
    </message>
    <message>
        <source>19:00</source>
        <translation>19:00</translation>
    </message>
    <message>
        <source>20:00</source>
        <translation>20:00</translation>
    </message>
    <message>
        <source>21:00</source>
        <translation>21:00</translation>
    </message>
    <message>
        <source>22:00</source>
        <translation>22:00</translation>
    </message>
    <message>
        <source>23:00</source>
        <translation>23:00</translation>
    </message>
    <message>
        <source>Setup and maintenance successful</source>
        <translation>Setup and maintenance successful</translation>
    </message>
    <message>
        <source>Setup maintenance failure</source>
        <translation>Setup maintenance failure</translation>
    </message>
</context>
<context>
    <name>QVexP2PCodeDialog</name>
    <message>
        <source>QVexP2PCodeDialog</source>
        <translation>QVexP2PCodeDialog</translation>
    </message>
    <message>
        <source>P2P</source>
        <translation>P2P</translation>
    </message>
    <message>
        <source>ID:</source>
        <translation>ID:</translation>
    </message>
    <message>
        <source>P2PID:</source>
        <translation>P2PID:</translation>
    </message>
    <message>
        <source>QR Code:</source>
        <translation>QR Code:</translation>
    </message>
</context>
<context>
    <name>QVexPTZDialog</name>
    <message>
        <source>QVexPTZDialog</source>
        <translation>QVexPTZDialog</translation>
    </message>
    <message>
        <source>PTZ Set</source>
        <translation>PTZ Set</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>set PTZ settings successfully</source>
        <translation>set PTZ settings successfully</translation>
    </message>
    <message>
        <source>Failed to set PTZ settings</source>
        <translation>Failed to set PTZ settings</translation>
    </message>
</context>
<context>
    <name>QVexPreviewDialog</name>
    <message>
        <source>DeviceIp</source>
        <translation>DeviceIp</translation>
    </message>
    <message>
        <source>Connect timeout</source>
        <translation>Connect timeout</translation>
    </message>
    <message>
        <source>Connecting fail</source>
        <translation>Connecting fail</translation>
    </message>
    <message>
        <source>User or password erro</source>
        <translation>User or password erro</translation>
    </message>
    <message>
        <source>Connect err</source>
        <translation>Connect err</translation>
    </message>
    <message>
        <source>Ip confilct</source>
        <translation>Ip confilct</translation>
    </message>
</context>
<context>
    <name>QVexSettingDialog</name>
    <message>
        <source>Failed to read the device parameters</source>
        <translation>Failed to read the device parameters</translation>
    </message>
</context>
<context>
    <name>QVexSoundLightDialog</name>
    <message>
        <source>QVexSoundLightDialog</source>
        <translation>QVexSoundLightDialog</translation>
    </message>
    <message>
        <source>SoundLight</source>
        <translation>SoundLight</translation>
    </message>
    <message>
        <source>Sound Enabled:</source>
        <translation>Sound Enabled:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Sound type:</source>
        <translation>Sound type:</translation>
    </message>
    <message>
        <source>Siren</source>
        <translation>Siren</translation>
    </message>
    <message>
        <source>Barking</source>
        <translation>Barking</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Customize</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Modified Sound Alarm successfully</source>
        <translation>Modified Sound Alarm successfully</translation>
    </message>
    <message>
        <source>Modified Sound Alarm failure</source>
        <translation>Modified Sound Alarm failure</translation>
    </message>
</context>
<context>
    <name>QVexSupLight</name>
    <message>
        <source>QVexSupLight</source>
        <translation>QVexSupLight</translation>
    </message>
    <message>
        <source>Custom parameters</source>
        <translation>Custom parameters</translation>
    </message>
    <message>
        <source>Light type</source>
        <translation>Light type</translation>
    </message>
    <message>
        <source>Pure infrared</source>
        <translation>Pure infrared</translation>
    </message>
    <message>
        <source>Pure white light</source>
        <translation>Pure white light</translation>
    </message>
    <message>
        <source>Dual light source</source>
        <translation>Dual light source</translation>
    </message>
    <message>
        <source>Photosensitive type</source>
        <translation>Photosensitive type</translation>
    </message>
    <message>
        <source>Hard photosensitive</source>
        <translation>Hard photosensitive</translation>
    </message>
    <message>
        <source>Soft photosensitive</source>
        <translation>Soft photosensitive</translation>
    </message>
    <message>
        <source>Photosensitive read value</source>
        <translation>Photosensitive read value</translation>
    </message>
    <message>
        <source>Read low</source>
        <translation>Read low</translation>
    </message>
    <message>
        <source>Read high</source>
        <translation>Read high</translation>
    </message>
    <message>
        <source>White light control</source>
        <translation>White light control</translation>
    </message>
    <message>
        <source>High level light</source>
        <translation>High level light</translation>
    </message>
    <message>
        <source>Low level light</source>
        <translation>Low level light</translation>
    </message>
    <message>
        <source>Infrared light control</source>
        <translation>Infrared light control</translation>
    </message>
    <message>
        <source>Light setting</source>
        <translation>Light setting</translation>
    </message>
    <message>
        <source>Light pattern</source>
        <translation>Light pattern</translation>
    </message>
    <message>
        <source>light pattern</source>
        <translation>light pattern</translation>
    </message>
    <message>
        <source>Infrared mode</source>
        <translation>Infrared mode</translation>
    </message>
    <message>
        <source>Full Color Mode</source>
        <translation>Full Color Mode</translation>
    </message>
    <message>
        <source>Smart dual light</source>
        <translation>Smart dual light</translation>
    </message>
    <message>
        <source>Light switch</source>
        <translation>Light switch</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Timing</source>
        <translation>Timing</translation>
    </message>
    <message>
        <source>Night time</source>
        <translation>Night time</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Reading Device Information</source>
        <translation>Reading Device Information</translation>
    </message>
    <message>
        <source>The device does not support the dual light source function or the device is updating the dual light source configuration</source>
        <translation>The device does not support the dual light source function or the device is updating the dual light source configuration</translation>
    </message>
    <message>
        <source>Set the fill light setting successfully</source>
        <translation>Set the fill light setting successfully</translation>
    </message>
    <message>
        <source>Failed to set fill light settings</source>
        <translation>Failed to set fill light settings</translation>
    </message>
</context>
<context>
    <name>QVexTableHeaderStyleDialog</name>
    <message>
        <source>QVexTableHeaderStyleDialog</source>
        <translation>QVexTableHeaderStyleDialog</translation>
    </message>
    <message>
        <source>List</source>
        <translation>List</translation>
    </message>
    <message>
        <source>ip</source>
        <translation>ip</translation>
    </message>
    <message>
        <source>id</source>
        <translation>id</translation>
    </message>
    <message>
        <source>Mac</source>
        <translation>Mac</translation>
    </message>
    <message>
        <source>platform</source>
        <translation>platform</translation>
    </message>
    <message>
        <source>device status</source>
        <translation>device status</translation>
    </message>
    <message>
        <source>p2p</source>
        <translation>p2p</translation>
    </message>
    <message>
        <source>name</source>
        <translation>name</translation>
    </message>
    <message>
        <source>wifiip</source>
        <translation>wifiip</translation>
    </message>
    <message>
        <source>online</source>
        <translation>online</translation>
    </message>
    <message>
        <source>human</source>
        <translation>human</translation>
    </message>
    <message>
        <source>channel</source>
        <translation>channel</translation>
    </message>
    <message>
        <source>ip adaptive</source>
        <translation>ip adaptive</translation>
    </message>
    <message>
        <source>dhcp</source>
        <translation>dhcp</translation>
    </message>
    <message>
        <source>SenSor</source>
        <translation>SenSor</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>RTSP</source>
        <translation>RTSP</translation>
    </message>
    <message>
        <source>WEB</source>
        <translation>WEB</translation>
    </message>
    <message>
        <source>Kernel</source>
        <translation>Kernel</translation>
    </message>
    <message>
        <source>WebVer</source>
        <translation>WebVer</translation>
    </message>
    <message>
        <source>Ptz</source>
        <translation>Ptz</translation>
    </message>
    <message>
        <source>MaxHeight</source>
        <translation>MaxHeight</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>cancel</translation>
    </message>
</context>
<context>
    <name>QVexTipDialog</name>
    <message>
        <source>TIP</source>
        <translation>TIP</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source> The window automatically closes)</source>
        <translation> The window automatically closes)</translation>
    </message>
</context>
<context>
    <name>QVexTipWindowDialog</name>
    <message>
        <source>QVexTipWindowDialog</source>
        <translation>QVexTipWindowDialog</translation>
    </message>
    <message>
        <source>VSearch</source>
        <translation>VSearch</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>please select some devices first</source>
        <translation>please select some devices first</translation>
    </message>
</context>
<context>
    <name>QVexUserSetting</name>
    <message>
        <source>QVexUserSetting</source>
        <translation>QVexUserSetting</translation>
    </message>
    <message>
        <source>User Set</source>
        <translation>User Set</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>Basic</source>
        <translation>Basic</translation>
    </message>
    <message>
        <source>Digest</source>
        <translation>Digest</translation>
    </message>
    <message>
        <source>Admin name</source>
        <translation>Admin name</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Please enter the admin name</source>
        <translation>Please enter the admin name</translation>
    </message>
    <message>
        <source>Please enter the password</source>
        <translation>Please enter the password</translation>
    </message>
    <message>
        <source>The admin name and password cannot contain blanks, quotes, &quot;;&quot; or &quot;#&quot;</source>
        <translation>The admin name and password cannot contain blanks, quotes, &quot;;&quot; or &quot;#&quot;</translation>
    </message>
    <message>
        <source>User modification succeeded</source>
        <translation>User modification succeeded</translation>
    </message>
    <message>
        <source>User modification failure</source>
        <translation>User modification failure</translation>
    </message>
</context>
<context>
    <name>VexSeachTool</name>
    <message>
        <source>Telmaro Search Tool </source>
        <translation>Telmaro Search Tool </translation>
    </message>
    <message>
        <source>Pemora high-tech amber sky series configuration tools </source>
        <translation>Pemora high-tech amber sky series configuration tools </translation>
    </message>
    <message>
        <source>Search Tool </source>
        <translation>Search Tool </translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>Set DHCP</translation>
    </message>
    <message>
        <source>Set Ip Adaptive</source>
        <translation>Set Ip Adaptive</translation>
    </message>
    <message>
        <source>Set Audio</source>
        <translation>Set Audio</translation>
    </message>
    <message>
        <source>Sync Time</source>
        <translation>Sync Time</translation>
    </message>
    <message>
        <source>Set User</source>
        <translation>Set User</translation>
    </message>
    <message>
        <source>Set supplementary light</source>
        <translation>Set supplementary light</translation>
    </message>
    <message>
        <source>Sound Alarm</source>
        <translation>Sound Alarm</translation>
    </message>
    <message>
        <source>PTZ Customization</source>
        <translation>PTZ Customization</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>LeftTop</source>
        <translation>LeftTop</translation>
    </message>
    <message>
        <source>LeftBottom</source>
        <translation>LeftBottom</translation>
    </message>
    <message>
        <source>RightTop</source>
        <translation>RightTop</translation>
    </message>
    <message>
        <source>RightBottom</source>
        <translation>RightBottom</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>BPS</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Determine system shutdown?</source>
        <translation>Determine system shutdown?</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>NVR does not support this function</source>
        <translation>NVR does not support this function</translation>
    </message>
    <message>
        <source>ONVIF does not support this function</source>
        <translation>ONVIF does not support this function</translation>
    </message>
    <message>
        <source>Modify the language successfully, restart the program to take effect, whether to restart immediately?</source>
        <translation>Modify the language successfully, restart the program to take effect, whether to restart immediately?</translation>
    </message>
    <message>
        <source>A new device is found</source>
        <translation>A new device is found</translation>
    </message>
    <message>
        <source>The device does not support the dual light source function or the device is updating the dual light source configuration</source>
        <translation>The device does not support the dual light source function or the device is updating the dual light source configuration</translation>
    </message>
    <message>
        <source>The device has no dual light source function</source>
        <translation>The device has no dual light source function</translation>
    </message>
    <message>
        <source>The device does not support setting sound alarm</source>
        <translation>The device does not support setting sound alarm</translation>
    </message>
    <message>
        <source>The device is offline</source>
        <translation>The device is offline</translation>
    </message>
    <message>
        <source>Please enter the correct IP address</source>
        <translation>Please enter the correct IP address</translation>
    </message>
    <message>
        <source>Please enter the correct gataway address</source>
        <translation>Please enter the correct gataway address</translation>
    </message>
    <message>
        <source>Please enter the correct mask address</source>
        <translation>Please enter the correct mask address</translation>
    </message>
    <message>
        <source>The ip address is inconsistent with the gateway</source>
        <translation>The ip address is inconsistent with the gateway</translation>
    </message>
    <message>
        <source>The text cannot contain a single quote (&apos;)</source>
        <translation>The text cannot contain a single quote (&apos;)</translation>
    </message>
    <message>
        <source>please select some devices first</source>
        <translation>please select some devices first</translation>
    </message>
    <message>
        <source>Modify Ethernet information successfully</source>
        <translation>Modify Ethernet information successfully</translation>
    </message>
    <message>
        <source>Failed to change IP address</source>
        <translation>Failed to change IP address</translation>
    </message>
    <message>
        <source>Failed to modify Ethernet information</source>
        <translation>Failed to modify Ethernet information</translation>
    </message>
    <message>
        <source>Modify the OSD configuration successfully</source>
        <translation>Modify the OSD configuration successfully</translation>
    </message>
    <message>
        <source>Modify the BPS configuration successfully</source>
        <translation>Modify the BPS configuration successfully</translation>
    </message>
    <message>
        <source>Modify the Time configuration successfully</source>
        <translation>Modify the Time configuration successfully</translation>
    </message>
    <message>
        <source>Failed to modify OSD configuration</source>
        <translation>Failed to modify OSD configuration</translation>
    </message>
    <message>
        <source>Failed to modify BPS configuration</source>
        <translation>Failed to modify BPS configuration</translation>
    </message>
    <message>
        <source>Failed to modify Time configuration</source>
        <translation>Failed to modify Time configuration</translation>
    </message>
    <message>
        <source>Modify device information successfully</source>
        <translation>Modify device information successfully</translation>
    </message>
    <message>
        <source>Failed to modify device information</source>
        <translation>Failed to modify device information</translation>
    </message>
    <message>
        <source>Set the humanoid setting successfully</source>
        <translation>Set the humanoid setting successfully</translation>
    </message>
    <message>
        <source>Failed to set up humanoid settings</source>
        <translation>Failed to set up humanoid settings</translation>
    </message>
    <message>
        <source>please check some devices first</source>
        <translation>please check some devices first</translation>
    </message>
    <message>
        <source>Make sure to restart the device?</source>
        <translation>Make sure to restart the device?</translation>
    </message>
    <message>
        <source>Identify the initialization device?</source>
        <translation>Identify the initialization device?</translation>
    </message>
    <message>
        <source>Are you sure about synchronization time?</source>
        <translation>Are you sure about synchronization time?</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Open Directory</translation>
    </message>
    <message>
        <source>Sure to use</source>
        <translation>Sure to use</translation>
    </message>
    <message>
        <source>to upgrade equipment?</source>
        <translation>to upgrade equipment?</translation>
    </message>
    <message>
        <source>Reboot the device successfully</source>
        <translation>Reboot the device successfully</translation>
    </message>
    <message>
        <source>Failed to restart the device</source>
        <translation>Failed to restart the device</translation>
    </message>
    <message>
        <source>Reboot reset was successful</source>
        <translation>Reboot reset was successful</translation>
    </message>
    <message>
        <source>Reboot reset failed</source>
        <translation>Reboot reset failed</translation>
    </message>
    <message>
        <source>Factory reset was successful</source>
        <translation>Factory reset was successful</translation>
    </message>
    <message>
        <source>Factory reset failed</source>
        <translation>Factory reset failed</translation>
    </message>
    <message>
        <source>set SyncTime settings successfully</source>
        <translation>set SyncTime settings successfully</translation>
    </message>
    <message>
        <source>Failed to set SyncTime settings</source>
        <translation>Failed to set SyncTime settings</translation>
    </message>
    <message>
        <source>Forced white light on successfully</source>
        <translation>Forced white light on successfully</translation>
    </message>
    <message>
        <source>Failed to force white light on</source>
        <translation>Failed to force white light on</translation>
    </message>
    <message>
        <source>Forced infrared light on successfully</source>
        <translation>Forced infrared light on successfully</translation>
    </message>
    <message>
        <source>Failed to force infrared light on</source>
        <translation>Failed to force infrared light on</translation>
    </message>
    <message>
        <source>Forced lights off successfully</source>
        <translation>Forced lights off successfully</translation>
    </message>
    <message>
        <source>Failed to force lights off</source>
        <translation>Failed to force lights off</translation>
    </message>
    <message>
        <source>Audio transmission success</source>
        <translation>Audio transmission success</translation>
    </message>
    <message>
        <source>Audio transmission error</source>
        <translation>Audio transmission error</translation>
    </message>
    <message>
        <source>Failed to read the audio file. Please check audio file</source>
        <translation>Failed to read the audio file. Please check audio file</translation>
    </message>
</context>
<context>
    <name>VexSeachToolClass</name>
    <message>
        <source>VexSeachTool</source>
        <translation>VexSeachTool</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Set IP</source>
        <translation>Set IP</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Factory</source>
        <translation>Factory</translation>
    </message>
    <message>
        <source>Video Set</source>
        <translation>Video Set</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Maintain</source>
        <translation>Maintain</translation>
    </message>
    <message>
        <source>List</source>
        <translation>List</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>Tool</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>User:</translation>
    </message>
    <message>
        <source>Code:</source>
        <translation>Code:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>All:</source>
        <translation>All:</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Gap:</source>
        <translation>Gap:</translation>
    </message>
    <message>
        <source>5s</source>
        <translation>5s</translation>
    </message>
    <message>
        <source>10s</source>
        <translation>10s</translation>
    </message>
    <message>
        <source>Auto Search</source>
        <translation>Auto Search</translation>
    </message>
    <message>
        <source>SelRev</source>
        <translation>SelRev</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>IP：</source>
        <translation>IP：</translation>
    </message>
    <message>
        <source>Mask：</source>
        <translation>Mask：</translation>
    </message>
    <message>
        <source>Gateway：</source>
        <translation>Gateway：</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Name：</source>
        <translation>Name：</translation>
    </message>
    <message>
        <source>LT</source>
        <translation>LT</translation>
    </message>
    <message>
        <source>RT</source>
        <translation>RT</translation>
    </message>
    <message>
        <source>LB</source>
        <translation>LB</translation>
    </message>
    <message>
        <source>RB</source>
        <translation>RB</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>BPS</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Device Type:</source>
        <translation>Device Type:</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Device Name:</translation>
    </message>
    <message>
        <source>HF Detect:</source>
        <translation>HF Detect:</translation>
    </message>
    <message>
        <source>HDetect:</source>
        <translation>HDetect:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Cameras</source>
        <translation>Cameras</translation>
    </message>
    <message>
        <source>Recorders</source>
        <translation>Recorders</translation>
    </message>
    <message>
        <source>ONVIF devices</source>
        <translation>ONVIF devices</translation>
    </message>
</context>
</TS>
