<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LockFailure</name>
    <message>
        <source>The lock file cannot be written in its folder.</source>
        <translation>无法在其所在文件夹中写入锁文件。</translation>
    </message>
    <message>
        <source>Its folder does not exist and cannot be made.</source>
        <translation>其所在文件夹不存在，且无法创建。</translation>
    </message>
    <message>
        <source>Its folder is a file or a link, not a folder.</source>
        <translation>其所在位置是文件或链接，而不是文件夹。</translation>
    </message>
    <message>
        <source>Its folder belongs to another user.</source>
        <translation>其所在文件夹属于其他用户。</translation>
    </message>
    <message>
        <source>Other users can open its folder.</source>
        <translation>其他用户可以打开其所在文件夹。</translation>
    </message>
    <message>
        <source>A folder above its folder can be changed by other users.</source>
        <translation>其所在文件夹的上级文件夹可被其他用户修改。</translation>
    </message>
    <message>
        <source>The program cannot start: the lock file that keeps it to one running copy per user cannot be made.</source>
        <translation>程序无法启动：无法创建保证每个用户只运行一个程序的锁文件。</translation>
    </message>
    <message>
        <source>Lock file: %1</source>
        <translation>锁文件：%1</translation>
    </message>
    <message>
        <source>XDG_RUNTIME_DIR may name another folder that only you can open.</source>
        <translation>可以用 XDG_RUNTIME_DIR 指定另一个只有您能打开的文件夹。</translation>
    </message>
    <message>
        <source>VexSeachTool</source>
        <translation>搜索工具</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>QAffirmDialog</name>
    <message>
        <source>TIP</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>QDeviceList</name>
    <message>
        <source>Device Online</source>
        <translation>设备在线</translation>
    </message>
    <message>
        <source>Device Offline</source>
        <translation>设备离线</translation>
    </message>
</context>
<context>
    <name>QPreviewDialog</name>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
</context>
<context>
    <name>QPreviewWnd</name>
    <message>
        <source>Talking...</source>
        <translation>对讲中...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>正在连接</translation>
    </message>
    <message>
        <source>Connecting fail</source>
        <translation>连接失败</translation>
    </message>
    <message>
        <source>User or password erro</source>
        <translation>用户名或密码错误</translation>
    </message>
    <message>
        <source>Connect err</source>
        <translation>连接错误</translation>
    </message>
    <message>
        <source>Connect timeout</source>
        <translation>连接超时</translation>
    </message>
    <message>
        <source>Ip confilct</source>
        <translation>IP冲突</translation>
    </message>
    <message>
        <source>It is a 4G device,please pay attention to the data consumption.</source>
        <translation>这是4G设备，请注意流量消耗。</translation>
    </message>
</context>
<context>
    <name>QVEXTableWidget</name>
    <message>
        <source>Index</source>
        <translation>序号</translation>
    </message>
</context>
<context>
    <name>QVexAbout</name>
    <message>
        <source>QVexAbout</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>verssion</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Verssion: </source>
        <translation>版本: </translation>
    </message>
    <message>
        <source>Release date: </source>
        <translation>发布日期: </translation>
    </message>
</context>
<context>
    <name>QVexAlarmTestDialog</name>
    <message>
        <source>QVexAlarmTestDialog</source>
        <translation>报警测试</translation>
    </message>
    <message>
        <source>Alarm test</source>
        <translation>报警测试</translation>
    </message>
    <message>
        <source>Alarm type:</source>
        <translation>报警类型:</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>移动侦测</translation>
    </message>
    <message>
        <source>Vgline</source>
        <translation>越界侦测</translation>
    </message>
    <message>
        <source>Vgrect</source>
        <translation>区域入侵</translation>
    </message>
    <message>
        <source>Human</source>
        <translation>人形侦测</translation>
    </message>
    <message>
        <source>Video loss</source>
        <translation>视频丢失</translation>
    </message>
    <message>
        <source>Video mask</source>
        <translation>视频遮挡</translation>
    </message>
    <message>
        <source>Disk error</source>
        <translation>磁盘错误</translation>
    </message>
    <message>
        <source>Cable disc</source>
        <translation>网线断开</translation>
    </message>
    <message>
        <source>IP conflict</source>
        <translation>IP冲突</translation>
    </message>
    <message>
        <source>Simulate</source>
        <translation>模拟</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Alarm simulation sent</source>
        <translation>报警模拟已发送</translation>
    </message>
    <message>
        <source>Alarm simulation failed</source>
        <translation>报警模拟失败</translation>
    </message>
</context>
<context>
    <name>QVexAudioSetting</name>
    <message>
        <source>QVexAudioSetting</source>
        <translation>音频设置</translation>
    </message>
    <message>
        <source>Audio Set</source>
        <translation>音频设置</translation>
    </message>
    <message>
        <source>AudioMedallion</source>
        <translation>音频输入</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>AudioInputmode</source>
        <translation>输入模式</translation>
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
        <translation>音频编码</translation>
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
        <translation>输入音量</translation>
    </message>
    <message>
        <source>Audio input volume</source>
        <translation>输入音量</translation>
    </message>
    <message>
        <source>OutputVic</source>
        <translation>输出音量</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>set audio settings successfully</source>
        <translation>设置音频成功</translation>
    </message>
    <message>
        <source>Failed to set audio settings</source>
        <translation>设置音频失败</translation>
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
        <translation>预览</translation>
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
        <translation>版本</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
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
        <translation>名称</translation>
    </message>
    <message>
        <source>Sensor</source>
        <translation>传感器</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>WIfiIP</source>
        <translation>WiFi IP</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>运行时间</translation>
    </message>
    <message>
        <source>Human</source>
        <translation>人形检测</translation>
    </message>
    <message>
        <source>IPAdaptive</source>
        <translation>IP自适应</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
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
        <translation>内核</translation>
    </message>
    <message>
        <source>WebVer</source>
        <translation>WEB版本</translation>
    </message>
    <message>
        <source>PTZ</source>
        <translation>云台</translation>
    </message>
    <message>
        <source>MaxHeight</source>
        <translation>最大高度</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Set IP</source>
        <translation>设置IP</translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>设置DHCP</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Factory</source>
        <translation>恢复出厂</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>Set IP Adaptive</source>
        <translation>设置IP自适应</translation>
    </message>
    <message>
        <source>Set Audio</source>
        <translation>音频设置</translation>
    </message>
    <message>
        <source>Set Vedio</source>
        <translation>视频设置</translation>
    </message>
    <message>
        <source>Sync time</source>
        <translation>同步时间</translation>
    </message>
    <message>
        <source>User Set</source>
        <translation>用户设置</translation>
    </message>
    <message>
        <source>Set supplementary light</source>
        <translation>补光灯设置</translation>
    </message>
    <message>
        <source>AudioTest</source>
        <translation>音频测试</translation>
    </message>
    <message>
        <source>Alarmtest</source>
        <translation>报警测试</translation>
    </message>
    <message>
        <source>Sound Alarm</source>
        <translation>声音报警</translation>
    </message>
    <message>
        <source>National standard</source>
        <translation>国标设置</translation>
    </message>
    <message>
        <source>System maintenance</source>
        <translation>系统维护</translation>
    </message>
    <message>
        <source>ForcedWhiteLight</source>
        <translation>强制白光</translation>
    </message>
    <message>
        <source>MandatoryInfraredLight</source>
        <translation>强制红外</translation>
    </message>
    <message>
        <source>ForcedLightsOff</source>
        <translation>强制关灯</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>调试</translation>
    </message>
</context>
<context>
    <name>QVexBatchUpdateDialog</name>
    <message>
        <source>QVexBatchUpdateDialog</source>
        <translation>批量升级</translation>
    </message>
    <message>
        <source>Upgrading equipment</source>
        <translation>正在升级设备</translation>
    </message>
    <message>
        <source>The number of devices is being upgraded </source>
        <translation>正在升级的设备数量 </translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the upgrade? This can lead to serious consequences!</source>
        <translation>确定要取消升级吗?这可能导致严重后果!</translation>
    </message>
    <message>
        <source>File transfer successful</source>
        <translation>文件传输成功</translation>
    </message>
    <message>
        <source>File transfer failure</source>
        <translation>文件传输失败</translation>
    </message>
    <message>
        <source>File transfer failure, Network connection exception</source>
        <translation>文件传输失败,网络连接异常</translation>
    </message>
</context>
<context>
    <name>QVexChannelSetting</name>
    <message>
        <source>QVexChannelSetting</source>
        <translation>编码参数</translation>
    </message>
    <message>
        <source>coding parameter</source>
        <translation>编码参数</translation>
    </message>
    <message>
        <source>Master stream</source>
        <translation>主码流</translation>
    </message>
    <message>
        <source>slave stream</source>
        <translation>子码流</translation>
    </message>
    <message>
        <source>Slave stream</source>
        <translation>子码流</translation>
    </message>
    <message>
        <source>VideoCode</source>
        <translation>视频编码</translation>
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
        <translation>分辨率</translation>
    </message>
    <message>
        <source>Interval</source>
        <translation>I帧间隔</translation>
    </message>
    <message>
        <source>FPS</source>
        <translation>帧率</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>码率</translation>
    </message>
    <message>
        <source>BR Mode</source>
        <translation>码率控制</translation>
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
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modify vedio information successfully</source>
        <translation>修改视频信息成功</translation>
    </message>
    <message>
        <source>Failed to modify the video</source>
        <translation>修改视频失败</translation>
    </message>
    <message>
        <source>Modified video successfully</source>
        <translation>修改视频成功</translation>
    </message>
    <message>
        <source>Failed to modify video information</source>
        <translation>修改视频信息失败</translation>
    </message>
    <message>
        <source>%1: %2 must be a number</source>
        <translation>%1：%2必须是数字</translation>
    </message>
</context>
<context>
    <name>QVexDHCPDialog</name>
    <message>
        <source>QVexDHCPDialog</source>
        <translation>DHCP设置</translation>
    </message>
    <message>
        <source>DHCP Set</source>
        <translation>DHCP设置</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modified DHCP successfully</source>
        <translation>修改DHCP成功</translation>
    </message>
    <message>
        <source>Modified DHCP failure</source>
        <translation>修改DHCP失败</translation>
    </message>
</context>
<context>
    <name>QVexDebugDialog</name>
    <message>
        <source>QVexDebugDialog</source>
        <translation>调试</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>类型:</translation>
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
        <translation>命令:</translation>
    </message>
    <message>
        <source>return key:</source>
        <translation>返回值:</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>调试</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>QVexGuoBiaoCfgDialog</name>
    <message>
        <source>QVexGuoBiaoCfgDialog</source>
        <translation>国标设置</translation>
    </message>
    <message>
        <source>GuoBiao</source>
        <translation>国标</translation>
    </message>
    <message>
        <source>Enabled:</source>
        <translation>启用:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>administrative:</source>
        <translation>行政区划:</translation>
    </message>
    <message>
        <source>SIP Ip address:</source>
        <translation>SIP服务器地址:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口:</translation>
    </message>
    <message>
        <source>Unit type:</source>
        <translation>设备类型:</translation>
    </message>
    <message>
        <source>Device ID:</source>
        <translation>设备ID:</translation>
    </message>
    <message>
        <source>Call ID:</source>
        <translation>报警ID:</translation>
    </message>
    <message>
        <source>Register Interval(s):</source>
        <translation>注册间隔(秒):</translation>
    </message>
    <message>
        <source>Heartbeat Interval(s):</source>
        <translation>心跳间隔(秒):</translation>
    </message>
    <message>
        <source>Approve User name:</source>
        <translation>认证用户名:</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>用户名:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密码:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modify Ethernet National standard customization parameters</source>
        <translation>修改国标参数成功</translation>
    </message>
    <message>
        <source>Failed to modify National standard customization parameters</source>
        <translation>修改国标参数失败</translation>
    </message>
    <message>
        <source>%1 must not hold a blank, &quot;;&quot; or &quot;#&quot;</source>
        <translation>%1不能包含空格、&quot;;&quot;或&quot;#&quot;</translation>
    </message>
</context>
<context>
    <name>QVexHumanSetting</name>
    <message>
        <source>QVexHumanSetting</source>
        <translation>人形设置</translation>
    </message>
    <message>
        <source>HumanSetting</source>
        <translation>人形设置</translation>
    </message>
    <message>
        <source>HDetect</source>
        <translation>人形检测</translation>
    </message>
    <message>
        <source>HF Detect</source>
        <translation>人形框</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Set the humanoid setting successfully</source>
        <translation>设置人形成功</translation>
    </message>
    <message>
        <source>Failed to set up humanoid settings</source>
        <translation>设置人形失败</translation>
    </message>
</context>
<context>
    <name>QVexIPAdaptiveDialog</name>
    <message>
        <source>QVexIPAdaptiveDialog</source>
        <translation>IP自适应设置</translation>
    </message>
    <message>
        <source>IP adaptive Set</source>
        <translation>IP自适应设置</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modify IP adaptive success</source>
        <translation>修改IP自适应成功</translation>
    </message>
    <message>
        <source>Modify IP adaptive failure</source>
        <translation>修改IP自适应失败</translation>
    </message>
</context>
<context>
    <name>QVexIPSetDialog</name>
    <message>
        <source>QVexIPSetDialog</source>
        <translation>IP设置</translation>
    </message>
    <message>
        <source>IP Set</source>
        <translation>IP设置</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>IP Adaptive</source>
        <translation>IP自适应</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>Gate</source>
        <translation>网关</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Please enter the correct gataway address</source>
        <translation>请输入正确的网关地址</translation>
    </message>
    <message>
        <source>Please enter the correct mask address</source>
        <translation>请输入正确的子网掩码</translation>
    </message>
    <message>
        <source>Please enter the correct IP address</source>
        <translation>请输入正确的IP地址</translation>
    </message>
    <message>
        <source>Please enter the full IP address</source>
        <translation>请输入完整的IP地址</translation>
    </message>
    <message>
        <source>The ip address is inconsistent with the gateway</source>
        <translation>IP地址与网关不在同一网段</translation>
    </message>
    <message>
        <source>IP address changed successfully</source>
        <translation>修改IP地址成功</translation>
    </message>
    <message>
        <source>Failed to change IP address</source>
        <translation>修改IP地址失败</translation>
    </message>
    <message>
        <source>Modify Ethernet information successfully</source>
        <translation>修改网络信息成功</translation>
    </message>
    <message>
        <source>Failed to modify Ethernet information</source>
        <translation>修改网络信息失败</translation>
    </message>
    <message>
        <source>IP address change sent</source>
        <translation>IP地址修改已发送</translation>
    </message>
</context>
<context>
    <name>QVexLogTableWidget</name>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
</context>
<context>
    <name>QVexMacSettingDialog</name>
    <message>
        <source>QVexMacSettingDialog</source>
        <translation>MAC设置</translation>
    </message>
    <message>
        <source>Mac Setting</source>
        <translation>MAC设置</translation>
    </message>
    <message>
        <source>Mac</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Please enter a MAC address such as 00:12:34:56:78:9A</source>
        <translation>请输入MAC地址,例如 00:12:34:56:78:9A</translation>
    </message>
    <message>
        <source>Set mac address successfully</source>
        <translation>设置MAC地址成功</translation>
    </message>
    <message>
        <source>Failed to set mac address</source>
        <translation>设置MAC地址失败</translation>
    </message>
</context>
<context>
    <name>QVexMaintainDialog</name>
    <message>
        <source>QVexMaintainDialog</source>
        <translation>定时重启</translation>
    </message>
    <message>
        <source>Maintain</source>
        <translation>定时重启</translation>
    </message>
    <message>
        <source>Auto reboot:</source>
        <translation>自动重启:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Effective date:</source>
        <translation>生效时间:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>星期日</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>星期一</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>星期二</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>星期三</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>星期四</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>星期五</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>星期六</translation>
    </message>
    <message>
        <source>Everyday</source>
        <translation>每天</translation>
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
        <translation>设置定时重启成功</translation>
    </message>
    <message>
        <source>Setup maintenance failure</source>
        <translation>设置定时重启失败</translation>
    </message>
</context>
<context>
    <name>QVexP2PCodeDialog</name>
    <message>
        <source>QVexP2PCodeDialog</source>
        <translation>P2P码</translation>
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
        <translation>二维码:</translation>
    </message>
</context>
<context>
    <name>QVexPTZDialog</name>
    <message>
        <source>QVexPTZDialog</source>
        <translation>云台设置</translation>
    </message>
    <message>
        <source>PTZ Set</source>
        <translation>云台设置</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>set PTZ settings successfully</source>
        <translation>设置云台成功</translation>
    </message>
    <message>
        <source>Failed to set PTZ settings</source>
        <translation>设置云台失败</translation>
    </message>
</context>
<context>
    <name>QVexPreviewDialog</name>
    <message>
        <source>DeviceIp</source>
        <translation>设备IP</translation>
    </message>
    <message>
        <source>Connect timeout</source>
        <translation>连接超时</translation>
    </message>
    <message>
        <source>Connecting fail</source>
        <translation>连接失败</translation>
    </message>
    <message>
        <source>User or password erro</source>
        <translation>用户名或密码错误</translation>
    </message>
    <message>
        <source>Connect err</source>
        <translation>连接错误</translation>
    </message>
    <message>
        <source>Ip confilct</source>
        <translation>IP冲突</translation>
    </message>
</context>
<context>
    <name>QVexSettingDialog</name>
    <message>
        <source>Failed to read the device parameters</source>
        <translation>读取设备参数失败</translation>
    </message>
</context>
<context>
    <name>QVexSoundLightDialog</name>
    <message>
        <source>QVexSoundLightDialog</source>
        <translation>声音报警</translation>
    </message>
    <message>
        <source>SoundLight</source>
        <translation>声音报警</translation>
    </message>
    <message>
        <source>Sound Enabled:</source>
        <translation>声音使能:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Sound type:</source>
        <translation>声音类型:</translation>
    </message>
    <message>
        <source>Siren</source>
        <translation>警笛</translation>
    </message>
    <message>
        <source>Barking</source>
        <translation>狗叫</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modified Sound Alarm successfully</source>
        <translation>修改声音报警成功</translation>
    </message>
    <message>
        <source>Modified Sound Alarm failure</source>
        <translation>修改声音报警失败</translation>
    </message>
</context>
<context>
    <name>QVexSupLight</name>
    <message>
        <source>QVexSupLight</source>
        <translation>补光灯设置</translation>
    </message>
    <message>
        <source>Custom parameters</source>
        <translation>自定义参数</translation>
    </message>
    <message>
        <source>Light type</source>
        <translation>灯板类型</translation>
    </message>
    <message>
        <source>Pure infrared</source>
        <translation>纯红外</translation>
    </message>
    <message>
        <source>Pure white light</source>
        <translation>纯白光</translation>
    </message>
    <message>
        <source>Dual light source</source>
        <translation>双光源</translation>
    </message>
    <message>
        <source>Photosensitive type</source>
        <translation>光敏类型</translation>
    </message>
    <message>
        <source>Hard photosensitive</source>
        <translation>硬光敏</translation>
    </message>
    <message>
        <source>Soft photosensitive</source>
        <translation>软光敏</translation>
    </message>
    <message>
        <source>Photosensitive read value</source>
        <translation>光敏读取值</translation>
    </message>
    <message>
        <source>Read low</source>
        <translation>读低</translation>
    </message>
    <message>
        <source>Read high</source>
        <translation>读高</translation>
    </message>
    <message>
        <source>White light control</source>
        <translation>白光灯控制</translation>
    </message>
    <message>
        <source>High level light</source>
        <translation>高电平亮</translation>
    </message>
    <message>
        <source>Low level light</source>
        <translation>低电平亮</translation>
    </message>
    <message>
        <source>Infrared light control</source>
        <translation>红外灯控制</translation>
    </message>
    <message>
        <source>Light setting</source>
        <translation>灯光设置</translation>
    </message>
    <message>
        <source>Light pattern</source>
        <translation>灯光模式</translation>
    </message>
    <message>
        <source>light pattern</source>
        <translation>灯光模式</translation>
    </message>
    <message>
        <source>Infrared mode</source>
        <translation>红外模式</translation>
    </message>
    <message>
        <source>Full Color Mode</source>
        <translation>全彩模式</translation>
    </message>
    <message>
        <source>Smart dual light</source>
        <translation>智能双光</translation>
    </message>
    <message>
        <source>Light switch</source>
        <translation>灯光切换</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Timing</source>
        <translation>定时</translation>
    </message>
    <message>
        <source>Night time</source>
        <translation>夜间时段</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Reading Device Information</source>
        <translation>读取设备信息</translation>
    </message>
    <message>
        <source>The device does not support the dual light source function or the device is updating the dual light source configuration</source>
        <translation>设备不支持双光源功能或设备正在更新双光源配置</translation>
    </message>
    <message>
        <source>Set the fill light setting successfully</source>
        <translation>设置补光灯成功</translation>
    </message>
    <message>
        <source>Failed to set fill light settings</source>
        <translation>设置补光灯失败</translation>
    </message>
</context>
<context>
    <name>QVexTableHeaderStyleDialog</name>
    <message>
        <source>QVexTableHeaderStyleDialog</source>
        <translation>列表显示</translation>
    </message>
    <message>
        <source>List</source>
        <translation>列表</translation>
    </message>
    <message>
        <source>ip</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>id</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Mac</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>platform</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>device status</source>
        <translation>设备状态</translation>
    </message>
    <message>
        <source>p2p</source>
        <translation>P2P</translation>
    </message>
    <message>
        <source>name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>wifiip</source>
        <translation>WiFi IP</translation>
    </message>
    <message>
        <source>online</source>
        <translation>运行时间</translation>
    </message>
    <message>
        <source>human</source>
        <translation>人形检测</translation>
    </message>
    <message>
        <source>channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>ip adaptive</source>
        <translation>IP自适应</translation>
    </message>
    <message>
        <source>dhcp</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>SenSor</source>
        <translation>传感器</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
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
        <translation>内核</translation>
    </message>
    <message>
        <source>WebVer</source>
        <translation>WEB版本</translation>
    </message>
    <message>
        <source>Ptz</source>
        <translation>云台</translation>
    </message>
    <message>
        <source>MaxHeight</source>
        <translation>最大高度</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>QVexTipDialog</name>
    <message>
        <source>TIP</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source> The window automatically closes)</source>
        <translation> 窗口将自动关闭)</translation>
    </message>
</context>
<context>
    <name>QVexTipWindowDialog</name>
    <message>
        <source>QVexTipWindowDialog</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>VSearch</source>
        <translation>VSearch</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>please select some devices first</source>
        <translation>请先选择设备</translation>
    </message>
</context>
<context>
    <name>QVexUserSetting</name>
    <message>
        <source>QVexUserSetting</source>
        <translation>用户设置</translation>
    </message>
    <message>
        <source>User Set</source>
        <translation>用户设置</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>关闭认证</translation>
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
        <translation>管理员名称</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Please enter the admin name</source>
        <translation>请输入管理员名称</translation>
    </message>
    <message>
        <source>Please enter the password</source>
        <translation>请输入密码</translation>
    </message>
    <message>
        <source>The admin name and password cannot contain blanks, quotes, &quot;;&quot; or &quot;#&quot;</source>
        <translation>管理员名称和密码不能包含空格、引号、&quot;;&quot;或&quot;#&quot;</translation>
    </message>
    <message>
        <source>User modification succeeded</source>
        <translation>修改用户成功</translation>
    </message>
    <message>
        <source>User modification failure</source>
        <translation>修改用户失败</translation>
    </message>
</context>
<context>
    <name>VexSeachTool</name>
    <message>
        <source>Telmaro Search Tool </source>
        <translation>Telmaro 搜索工具 </translation>
    </message>
    <message>
        <source>Pemora high-tech amber sky series configuration tools </source>
        <translation>Pemora 高科琥珀天空系列配置工具 </translation>
    </message>
    <message>
        <source>Search Tool </source>
        <translation>搜索工具 </translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>设置DHCP</translation>
    </message>
    <message>
        <source>Set Ip Adaptive</source>
        <translation>设置IP自适应</translation>
    </message>
    <message>
        <source>Set Audio</source>
        <translation>设置音频</translation>
    </message>
    <message>
        <source>Sync Time</source>
        <translation>同步时间</translation>
    </message>
    <message>
        <source>Set User</source>
        <translation>设置用户</translation>
    </message>
    <message>
        <source>Set supplementary light</source>
        <translation>设置补光灯</translation>
    </message>
    <message>
        <source>Sound Alarm</source>
        <translation>声音报警</translation>
    </message>
    <message>
        <source>PTZ Customization</source>
        <translation>云台定制</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>LeftTop</source>
        <translation>左上</translation>
    </message>
    <message>
        <source>LeftBottom</source>
        <translation>左下</translation>
    </message>
    <message>
        <source>RightTop</source>
        <translation>右上</translation>
    </message>
    <message>
        <source>RightBottom</source>
        <translation>右下</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>码率</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Determine system shutdown?</source>
        <translation>确定关闭系统吗?</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隐藏</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>NVR does not support this function</source>
        <translation>NVR不支持此功能</translation>
    </message>
    <message>
        <source>ONVIF does not support this function</source>
        <translation>ONVIF不支持此功能</translation>
    </message>
    <message>
        <source>Modify the language successfully, restart the program to take effect, whether to restart immediately?</source>
        <translation>修改语言成功，重启程序后生效，是否立即重启？</translation>
    </message>
    <message>
        <source>A new device is found</source>
        <translation>发现新设备</translation>
    </message>
    <message>
        <source>The device does not support the dual light source function or the device is updating the dual light source configuration</source>
        <translation>设备不支持双光源功能或设备正在更新双光源配置</translation>
    </message>
    <message>
        <source>The device has no dual light source function</source>
        <translation>设备没有双光源功能</translation>
    </message>
    <message>
        <source>The device does not support setting sound alarm</source>
        <translation>设备不支持设置声音报警</translation>
    </message>
    <message>
        <source>The device is offline</source>
        <translation>设备离线</translation>
    </message>
    <message>
        <source>Please enter the correct IP address</source>
        <translation>请输入正确的IP地址</translation>
    </message>
    <message>
        <source>Please enter the correct gataway address</source>
        <translation>请输入正确的网关地址</translation>
    </message>
    <message>
        <source>Please enter the correct mask address</source>
        <translation>请输入正确的子网掩码</translation>
    </message>
    <message>
        <source>The ip address is inconsistent with the gateway</source>
        <translation>IP地址与网关不一致</translation>
    </message>
    <message>
        <source>The text cannot contain a single quote (&apos;)</source>
        <translation>文本不能包含单引号(&apos;)</translation>
    </message>
    <message>
        <source>please select some devices first</source>
        <translation>请先选择设备</translation>
    </message>
    <message>
        <source>Modify Ethernet information successfully</source>
        <translation>修改网络信息成功</translation>
    </message>
    <message>
        <source>Failed to change IP address</source>
        <translation>修改IP地址失败</translation>
    </message>
    <message>
        <source>Failed to modify Ethernet information</source>
        <translation>修改网络信息失败</translation>
    </message>
    <message>
        <source>Modify the OSD configuration successfully</source>
        <translation>修改OSD配置成功</translation>
    </message>
    <message>
        <source>Modify the BPS configuration successfully</source>
        <translation>修改码率配置成功</translation>
    </message>
    <message>
        <source>Modify the Time configuration successfully</source>
        <translation>修改时间配置成功</translation>
    </message>
    <message>
        <source>Failed to modify OSD configuration</source>
        <translation>修改OSD配置失败</translation>
    </message>
    <message>
        <source>Failed to modify BPS configuration</source>
        <translation>修改码率配置失败</translation>
    </message>
    <message>
        <source>Failed to modify Time configuration</source>
        <translation>修改时间配置失败</translation>
    </message>
    <message>
        <source>Modify device information successfully</source>
        <translation>修改设备信息成功</translation>
    </message>
    <message>
        <source>Failed to modify device information</source>
        <translation>修改设备信息失败</translation>
    </message>
    <message>
        <source>Set the humanoid setting successfully</source>
        <translation>设置人形检测成功</translation>
    </message>
    <message>
        <source>Failed to set up humanoid settings</source>
        <translation>设置人形检测失败</translation>
    </message>
    <message>
        <source>please check some devices first</source>
        <translation>请先勾选设备</translation>
    </message>
    <message>
        <source>Make sure to restart the device?</source>
        <translation>确定重启设备？</translation>
    </message>
    <message>
        <source>Identify the initialization device?</source>
        <translation>确定恢复设备出厂设置？</translation>
    </message>
    <message>
        <source>Are you sure about synchronization time?</source>
        <translation>确定同步时间？</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Sure to use</source>
        <translation>确定使用</translation>
    </message>
    <message>
        <source>to upgrade equipment?</source>
        <translation>升级设备？</translation>
    </message>
    <message>
        <source>Reboot the device successfully</source>
        <translation>重启设备成功</translation>
    </message>
    <message>
        <source>Failed to restart the device</source>
        <translation>重启设备失败</translation>
    </message>
    <message>
        <source>Reboot reset was successful</source>
        <translation>重启成功</translation>
    </message>
    <message>
        <source>Reboot reset failed</source>
        <translation>重启失败</translation>
    </message>
    <message>
        <source>Factory reset was successful</source>
        <translation>恢复出厂设置成功</translation>
    </message>
    <message>
        <source>Factory reset failed</source>
        <translation>恢复出厂设置失败</translation>
    </message>
    <message>
        <source>set SyncTime settings successfully</source>
        <translation>同步时间成功</translation>
    </message>
    <message>
        <source>Failed to set SyncTime settings</source>
        <translation>同步时间失败</translation>
    </message>
    <message>
        <source>Forced white light on successfully</source>
        <translation>强制开启白光成功</translation>
    </message>
    <message>
        <source>Failed to force white light on</source>
        <translation>强制开启白光失败</translation>
    </message>
    <message>
        <source>Forced infrared light on successfully</source>
        <translation>强制开启红外灯成功</translation>
    </message>
    <message>
        <source>Failed to force infrared light on</source>
        <translation>强制开启红外灯失败</translation>
    </message>
    <message>
        <source>Forced lights off successfully</source>
        <translation>强制关灯成功</translation>
    </message>
    <message>
        <source>Failed to force lights off</source>
        <translation>强制关灯失败</translation>
    </message>
    <message>
        <source>Audio transmission success</source>
        <translation>音频发送成功</translation>
    </message>
    <message>
        <source>Audio transmission error</source>
        <translation>音频发送失败</translation>
    </message>
    <message>
        <source>Failed to read the audio file. Please check audio file</source>
        <translation>读取音频文件失败，请检查音频文件</translation>
    </message>
</context>
<context>
    <name>VexSeachToolClass</name>
    <message>
        <source>VexSeachTool</source>
        <translation>搜索工具</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Set IP</source>
        <translation>设置IP</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Factory</source>
        <translation>恢复出厂</translation>
    </message>
    <message>
        <source>Video Set</source>
        <translation>视频设置</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>Maintain</source>
        <translation>维护</translation>
    </message>
    <message>
        <source>List</source>
        <translation>列表</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>用户:</translation>
    </message>
    <message>
        <source>Code:</source>
        <translation>密码:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>类型:</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>All:</source>
        <translation>共:</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>台设备</translation>
    </message>
    <message>
        <source>Gap:</source>
        <translation>间隔:</translation>
    </message>
    <message>
        <source>5s</source>
        <translation>5秒</translation>
    </message>
    <message>
        <source>10s</source>
        <translation>10秒</translation>
    </message>
    <message>
        <source>Auto Search</source>
        <translation>自动搜索</translation>
    </message>
    <message>
        <source>SelRev</source>
        <translation>反选</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>IP：</source>
        <translation>IP：</translation>
    </message>
    <message>
        <source>Mask：</source>
        <translation>掩码：</translation>
    </message>
    <message>
        <source>Gateway：</source>
        <translation>网关：</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Name：</source>
        <translation>名称：</translation>
    </message>
    <message>
        <source>LT</source>
        <translation>左上</translation>
    </message>
    <message>
        <source>RT</source>
        <translation>右上</translation>
    </message>
    <message>
        <source>LB</source>
        <translation>左下</translation>
    </message>
    <message>
        <source>RB</source>
        <translation>右下</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>码率</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Device Type:</source>
        <translation>设备类型:</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>设备名称:</translation>
    </message>
    <message>
        <source>HF Detect:</source>
        <translation>人形检测:</translation>
    </message>
    <message>
        <source>HDetect:</source>
        <translation>人脸检测:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关</translation>
    </message>
    <message>
        <source>Cameras</source>
        <translation>摄像机</translation>
    </message>
    <message>
        <source>Recorders</source>
        <translation>录像机</translation>
    </message>
    <message>
        <source>ONVIF devices</source>
        <translation>ONVIF设备</translation>
    </message>
</context>
</TS>
